// Exports one symbol so the tests have a real shared library to copy as the plug-in.
extern "C" int arvenko_fixture_plugin()
{
    return 1;
}
