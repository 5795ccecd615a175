// Linked into a stand-in game so that it imports qv4_stand_in_dependency.dll.
extern "C" __declspec(dllimport) int Qv4StandInDependency();
extern "C" int Qv4UseDependency() { return Qv4StandInDependency(); }
