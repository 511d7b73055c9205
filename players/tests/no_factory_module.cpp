// A module file that lacks the player factory export.
extern "C" __attribute__((visibility("default"))) int NotAFactory()
{
    return 0;
}
