// The routine configuration and its settings: defaults, stored records, refused values.
#include "editor/editor_settings.h"
#include "editor/routine_configuration.h"

#include "../../framework/tests/qt_application_fixture.h"

#include <QTemporaryDir>

namespace {

using Record = MovementTrackRoutineConfiguration::Record;
using SettingsObject = MovementTrackRoutineConfigurationSettingsObject;

// One object registered as both the movement listener and the trigger listener. It ignores the
// arguments and only counts calls, so tests can check how many notifications each kind produced.
struct Changes : SDK::IMovementTrackRoutineConfiguration::IConfigurationChangeListener,
                 SDK::ITriggerTrackRoutineConfiguration::IConfigurationChangeListener
{
    int movement = 0;
    int triggers = 0;
    void configurationChanged(std::uint32_t, int, int) override { ++movement; }
    void buttonsChanged(const std::vector<int>&) override { ++triggers; }
};

class ConfigurationTest : public TestSupport::QtApplicationFixture
{
protected:
    // A temporary directory that failed to be made stops the test before any settings file is
    // touched. The meta types are registered in every test before any settings are read or
    // written.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        registerRoutineConfigurationMetaTypes();
    }
    // Each call opens a new QSettings on the same ini file in the temporary directory. A temporary
    // one, as in save(*settings()), is destroyed at the end of its statement, which writes its
    // values out before the next call reads them.
    std::unique_ptr<QSettings> settings()
    {
        return std::make_unique<QSettings>(dir.filePath("editor.ini"), QSettings::IniFormat);
    }
    QTemporaryDir dir;
};

} // namespace

// The constructor and load give different buttons: eight zeros before load, eight -1 after it. So
// load with nothing stored does not leave the constructed values in place; it sets records 0 to 3
// and the buttons itself.
TEST_F(ConfigurationTest, NothingStoredGivesTheDefaults)
{
    TrackRoutineConfiguration configuration;
    EXPECT_EQ(configuration.buttons(), std::vector<int>(8, 0)) << "freshly made: eight zeros";
    configuration.load(*settings());
    EXPECT_EQ(configuration.record(0), (Record{0, 1, 0}));
    EXPECT_EQ(configuration.record(1), (Record{1, 1, 0}));
    EXPECT_EQ(configuration.record(2), (Record{2, 1, 0})) << "+1: direction 0 would record 0";
    EXPECT_EQ(configuration.record(3), (Record{8, 1, 0}));
    EXPECT_EQ(configuration.buttons(), std::vector<int>(8, -1));
}

// Record 2 is not stored here, yet it comes back as {8, 1, 0} instead of the nothing-stored
// default {2, 1, 0}. Loading a stored list therefore does not merge it with the defaults.
TEST_F(ConfigurationTest, SavedRecordsComeBack)
{
    TrackRoutineConfiguration saved;
    saved.setRecord(0, {3, -1, 3276});
    saved.setRecord(5, {7, 1, 32766});
    saved.setButtons({0, 1, 2, -1, 63, -1, -1, 5});
    saved.save(*settings());

    TrackRoutineConfiguration loaded;
    loaded.load(*settings());
    EXPECT_EQ(loaded.record(0), (Record{3, -1, 3276}));
    EXPECT_EQ(loaded.record(5), (Record{7, 1, 32766}));
    EXPECT_EQ(loaded.record(2), (Record{8, 1, 0})) << "stored lists replace the defaults";
    EXPECT_EQ(loaded.buttons(), std::vector<int>({0, 1, 2, -1, 63, -1, -1, 5}));
}

// The inner scope destroys the QSettings so the bad values reach the file before load reads it.
TEST_F(ConfigurationTest, UnusableStoredValuesFallBackToTheDefaults)
{
    {
        auto s = settings();
        s->setValue(EditorSettings::AxisConfiguration,
                    QVariantList{QVariant::fromValue(SettingsObject{0, 4, 1, 32767}), // dead zone
                                 QVariant::fromValue(SettingsObject{1, 9, 1, 0}),     // input
                                 QVariant::fromValue(SettingsObject{2, 1, 0, 0}),     // direction
                                 QVariant::fromValue(SettingsObject{4, 5, -1, 100}),
                                 QVariant::fromValue(SettingsObject{9, 1, 1, 0}), // track
                                 QVariant(QStringLiteral("garbage"))});
        s->setValue(EditorSettings::TriggersConfiguration, QVariantList{1, 2, 3, 4, 5, 6, 7});
    }
    // Each refused entry is dropped on its own: records 0 to 2 keep their defaults, the good
    // record 4 is taken, and key 9 and the string are skipped. The seven-entry trigger list,
    // however, is refused as a whole.
    TrackRoutineConfiguration configuration;
    configuration.load(*settings());
    EXPECT_EQ(configuration.record(0), (Record{0, 1, 0}));
    EXPECT_EQ(configuration.record(1), (Record{1, 1, 0}));
    EXPECT_EQ(configuration.record(2), (Record{2, 1, 0}));
    EXPECT_EQ(configuration.record(4), (Record{5, -1, 100}));
    EXPECT_EQ(configuration.records().count(9), 0u);
    EXPECT_EQ(configuration.buttons(), std::vector<int>(8, -1)) << "7 entries are ignored";

    // With exactly eight entries, bad values are replaced one by one. 64, -2 and "x" each become
    // -1 while their neighbours stay, and 63 was accepted in the previous test.
    settings()->setValue(EditorSettings::TriggersConfiguration,
                         QVariantList{1, 2, 64, -2, "x", 6, 7, 8});
    configuration.load(*settings());
    EXPECT_EQ(configuration.buttons(), std::vector<int>({1, 2, -1, -1, -1, 6, 7, 8}));
}

// Repeating a record that is already set notifies nobody. Key 3 has no listener registered.
// setButtons answers true for any eight-entry list even when nothing changed, and false for a list
// of three that leaves the buttons alone. Both listeners are removed because changes is destroyed
// before configuration.
TEST_F(ConfigurationTest, ListenersHearRealChangesOnly)
{
    TrackRoutineConfiguration configuration;
    Changes changes;
    configuration.addListener(&changes, 1);
    configuration.setListener(&changes);
    configuration.setRecord(1, {2, 1, 0});
    configuration.setRecord(1, {2, 1, 0});
    configuration.setRecord(3, {2, 1, 0}); // no listener for 3
    EXPECT_EQ(changes.movement, 1);
    EXPECT_TRUE(configuration.setButtons({1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_TRUE(configuration.setButtons({1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_FALSE(configuration.setButtons({1, 2, 3}));
    EXPECT_EQ(changes.triggers, 1);
    EXPECT_EQ(configuration.buttons(), std::vector<int>(8, 1));
    configuration.removeListener(1);
    configuration.setListener(nullptr);
}
