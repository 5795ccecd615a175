// A DLL that a stand-in game imports and the test leaves out, so that the
// game ends while Windows loads it, before any of its code.
extern "C" __declspec(dllexport) int QV4GameDependency() { return 1; }
