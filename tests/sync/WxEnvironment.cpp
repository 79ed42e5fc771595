// The store under the engine uses wxBase: start it once for the whole run.
#include "../store/WxEnvironment.cpp"
