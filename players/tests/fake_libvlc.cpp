// Stands in for an installed libvlc that a real player must refuse: it only tells its version
// (FAKE_VLC_VERSION) and exports nothing else.
extern "C" __attribute__((visibility("default"))) const char* libvlc_get_version()
{
    return FAKE_VLC_VERSION;
}
