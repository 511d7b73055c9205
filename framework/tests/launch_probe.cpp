// Stands in for a started program: notes the folder it was started in and its arguments, one a
// line, in started.txt there, and exits.
#include <filesystem>
#include <fstream>

int main(int argc, char** argv)
{
    const std::filesystem::path folder = std::filesystem::current_path();
    {
        std::ofstream report(folder / "started.tmp");
        report << folder.string() << "\n";
        for (int i = 1; i < argc; ++i)
            report << argv[i] << "\n";
    }
    std::filesystem::rename(folder / "started.tmp", folder / "started.txt");
    return 0;
}
