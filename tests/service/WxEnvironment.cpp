// The store under the service's client uses wxBase: start it once for the whole run.
#include "../store/WxEnvironment.cpp"
