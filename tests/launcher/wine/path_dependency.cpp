// A DLL that a stand-in game imports and that lies only in a folder on
// PATH, where the game's loader finds it.
extern "C" __declspec(dllexport) int QV4PathDependency() { return 2; }
