// Varnholt: the desktop program.
#include "ui/VarnholtApp.h"

wxIMPLEMENT_APP(VarnholtApp);
