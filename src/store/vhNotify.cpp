/*
 * Keeps the data layer's message hook, which starts at and can be reset to a stderr writer.
 */
#include "store/vhNotify.h"

#include <cstdio>

namespace {
void ShowOnStderr(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
}
}  // namespace

vhNotifyFn g_f_ShowMessage = &ShowOnStderr;

void g_f_ResetShowMessage()
{
    g_f_ShowMessage = &ShowOnStderr;
}
