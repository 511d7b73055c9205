// The user's cache folder follows $XDG_CACHE_HOME only when it holds an absolute path.
#include "ostra/user_folders.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(UserFolders, TheCacheFolderIsAnAbsoluteXdgCacheHomeElseDotCacheInHome)
{
    // The variable's value is saved so it can be restored at the end for later tests.
    const char* before = std::getenv("XDG_CACHE_HOME");
    const std::string saved = before ? before : "";
    // HOME is given a value when unset, so the expected fallback folders can be built from it.
    TestSupport::setEnvironment("HOME", std::getenv("HOME") ? std::getenv("HOME") : "/home/x");
    const std::string home = std::getenv("HOME");
    struct Case
    {
        const char* value; // null: unset
        std::string folder;
    };
    // Only an absolute path is used as is; a relative path, an empty value and an unset variable
    // all fall back to $HOME/.cache.
    for (const Case& c :
         {Case{"/var/tmp/caches", "/var/tmp/caches"}, Case{"relative/caches", home + "/.cache"},
          Case{"", home + "/.cache"}, Case{nullptr, home + "/.cache"}}) {
        if (c.value)
            TestSupport::setEnvironment("XDG_CACHE_HOME", c.value);
        else
            TestSupport::unsetEnvironment("XDG_CACHE_HOME");
        EXPECT_EQ(Ostra::userCacheFolder(), c.folder) << (c.value ? c.value : "(unset)");
    }
    if (before)
        TestSupport::setEnvironment("XDG_CACHE_HOME", saved);
    else
        TestSupport::unsetEnvironment("XDG_CACHE_HOME");
}
