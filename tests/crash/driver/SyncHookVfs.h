#pragma once
// Makes the engine's own flushes and file removals (a commit deletes its journal) durable
// points: installed as the default file layer of the process, it calls g_f_DurablePoint
// before each, so that the crash driver can end the process at any of them.

// Installs the layer; call before the first connection is opened.
void InstallSyncHookVfs();
