// A DLL that one stand-in game imports and that is never put beside it: the
// game then ends while Windows loads it, as a game with a DLL of its own
// missing does.
extern "C" __declspec(dllexport) int Qv4StandInDependency() { return 1; }
