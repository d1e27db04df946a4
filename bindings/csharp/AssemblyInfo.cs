using System.Reflection;
using System.Runtime.Versioning;

// Topten.dll is compiled against the .NET Framework 4.6.1 reference
// assemblies, the oldest that carries .NET Standard 2.0, with only mscorlib
// referenced; cmake/csharp-netstandard.py then names that reference
// netstandard 2.0, which forwards every type it uses, and checks that each
// one is in .NET Standard 2.0.
[assembly: TargetFramework(".NETStandard,Version=v2.0", FrameworkDisplayName = "")]
[assembly: AssemblyTitle("Topten")]
[assembly: AssemblyDescription("Enters a game's results in its top-ten ranking through topten's host library")]
[assembly: AssemblyCompany("topten")]
[assembly: AssemblyProduct("topten")]

namespace Topten
{
    // The name the reference is given, which must be among the assembly's
    // own strings for it to take (see above).
    static class netstandard { }
}
