// Stands in for Rivelle in the launcher's Windows test: notes the folder it was started in
// (started.txt there) and exits.
#include <filesystem>
#include <fstream>

int main()
{
    const std::filesystem::path folder = std::filesystem::current_path();
    std::ofstream(folder / "started.tmp") << folder.string() << "\n";
    std::filesystem::rename(folder / "started.tmp", folder / "started.txt");
    return 0;
}
