/*
 * Builds the settings dialog: a General tab with the motion path, the global and per-movie time
 * offsets, the player plug-in rows and the close-with-player box, followed by the shaping, axes,
 * outputs and test pages. Edits by the user leave as signals, most of them forwarded unchanged
 * from the pages, while the public slots and setters push outside changes back into the widgets.
 * showMovieOffset blocks the movie row's signals so that an outside update is not echoed as a user
 * change. The motion path label keeps the full path in m_fullMotionPath and shows an elided copy
 * fitted to the label.
 */
#include "info_dialog.h"

#include "axes_page.h"
#include "outputs_page.h"
#include "shaping_page.h"
#include "test_page.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
constexpr int DialogWidth = 440;  // 400 cut the longest status texts by a few pixels
constexpr int DialogHeight = 400; // the shaping page with its preview
} // namespace

InfoDialog::InfoDialog(const QString& playerName, double timeOffsetMs,
                       const QString& motionFilePath, MotionAsyncLoader::FinishResult loadResult,
                       IntegrationState integrationState, const QString& integrationText,
                       bool closeWithPlayer, const SDK::ShapingSettings& shaping, QWidget* parent,
                       const SDK::RigOutputSettings& outputs, const SDK::AxisAdjustments& axes)
    : QDialog(parent)
{
    Q_UNUSED(playerName) // the status row starts with the integration state
    setWindowTitle(tr("Settings"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_motionPath = new QLabel(this);
    m_motionPath->setObjectName(QStringLiteral("motionPathValue"));
    m_motionPath->setMinimumWidth(50);
    // The ignored horizontal policy lets a long path shrink instead of widening the fixed-size
    // dialog; the text is elided to whatever width the label gets.
    m_motionPath->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The dialog watches this label's resizes so that it can re-elide the path; see eventFilter.
    m_motionPath->installEventFilter(this);
    form->addRow(tr("Motion path file:"), m_motionPath);
    m_motionStatus = new QLabel(this);
    m_motionStatus->setObjectName(QStringLiteral("motionStatusValue"));
    form->addRow(tr("Motion path status:"), m_motionStatus);

    m_timeOffset = new QDoubleSpinBox(this);
    m_timeOffset->setRange(-500.0, 500.0);
    m_timeOffset->setSingleStep(10.0);
    m_timeOffset->setDecimals(1);
    m_timeOffset->setSuffix(tr(" ms"));
    m_timeOffset->setValue(timeOffsetMs);
    m_timeOffset->setToolTip(tr("For every movie without an offset of its own"));
    form->addRow(tr("Time offset:"), m_timeOffset);

    auto* movieRow = new QHBoxLayout;
    m_movieOwn = new QCheckBox(tr("Own offset"), this);
    m_movieOwn->setObjectName(QStringLiteral("movieOwnOffset"));
    m_movieOffset = new QDoubleSpinBox(this);
    m_movieOffset->setObjectName(QStringLiteral("movieOffset"));
    m_movieOffset->setRange(-500.0, 500.0);
    m_movieOffset->setSingleStep(10.0);
    m_movieOffset->setDecimals(1);
    m_movieOffset->setSuffix(tr(" ms"));
    movieRow->addWidget(m_movieOwn);
    movieRow->addWidget(m_movieOffset, 1);
    m_movieLabel = new QLabel(tr("This movie:"), this);
    form->addRow(m_movieLabel, movieRow);
    // Starts with no movie: the own-offset box is disabled and unchecked, and the global offset
    // shows in the disabled movie box.
    showMovieOffset(QString(), false, timeOffsetMs);

    auto* statusRow = new QHBoxLayout;
    m_status = new QLabel(integrationText, this);
    m_status->setObjectName(QStringLiteral("statusValue"));
    // Rich text lets the integration text carry markup, which is why player names set later are
    // escaped.
    m_status->setTextFormat(Qt::RichText);
    m_install = new QPushButton(tr("Install..."), this);
    // Install shows only while the plug-in is missing.
    m_install->setVisible(integrationState == IntegrationState::PluginNotInstalled);
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_install);
    form->addRow(tr("VLC:"), statusRow);

    auto* mpvRow = new QHBoxLayout;
    // The mpv row stays a placeholder with no Install button until setMpvIntegration is called.
    m_mpvStatus = new QLabel(QStringLiteral("---"), this);
    m_mpvStatus->setObjectName(QStringLiteral("mpvStatusValue"));
    m_mpvStatus->setTextFormat(Qt::RichText);
    m_mpvInstall = new QPushButton(tr("Install..."), this);
    m_mpvInstall->setObjectName(QStringLiteral("mpvInstall"));
    m_mpvInstall->setVisible(false);
    mpvRow->addWidget(m_mpvStatus, 1);
    mpvRow->addWidget(m_mpvInstall);
    form->addRow(tr("mpv:"), mpvRow);

    m_closeWithPlayer = new QCheckBox(tr("Close this application when player is closed"), this);
    m_closeWithPlayer->setChecked(closeWithPlayer);

    auto* loadMotionPath = new QPushButton(tr("Load motion path..."), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->addButton(loadMotionPath, QDialogButtonBox::ActionRole);

    auto* general = new QWidget(this);
    auto* generalLayout = new QVBoxLayout(general);
    generalLayout->addLayout(form);
    generalLayout->addWidget(m_closeWithPlayer);
    generalLayout->addStretch(1);
    m_shaping = new ShapingPage(shaping, this);
    auto* tabs = new QTabWidget(this);
    tabs->addTab(general, tr("General"));
    tabs->addTab(m_shaping, tr("Motion shaping"));
    m_axes = new AxesPage(axes, this);
    tabs->addTab(m_axes, tr("Axes"));
    m_outputs = new OutputsPage(outputs, this);
    tabs->addTab(m_outputs, tr("Outputs"));
    m_test = new TestPage(this);
    tabs->addTab(m_test, tr("Test"));
    // The seat moved by hand goes back to rest as soon as the page is left.
    connect(tabs, &QTabWidget::currentChanged, this, [this, tabs] {
        if (tabs->currentWidget() != m_test)
            m_test->letGo();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs, 1);
    layout->addWidget(buttons);
    // The fixed size keeps the dialog from growing to fit long labels; the path label is elided
    // instead.
    setFixedSize(DialogWidth, DialogHeight);

    connect(m_timeOffset, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &InfoDialog::timeOffsetChangedByUi);
    // Ticking the box enables the movie's spin box and reports its current value. Unticking
    // reports own as false, with the value left in the box.
    connect(m_movieOwn, &QCheckBox::toggled, this, [this](bool own) {
        m_movieOffset->setEnabled(own);
        emit movieOffsetChangedByUi(own, m_movieOffset->value());
    });
    // Value changes count only while the movie has its own offset; otherwise the box shows the
    // global value and stays silent.
    connect(m_movieOffset, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            [this](double offsetMs) {
                if (m_movieOwn->isChecked())
                    emit movieOffsetChangedByUi(true, offsetMs);
            });
    connect(m_install, &QPushButton::clicked, this, &InfoDialog::pluginInstallationRequest);
    connect(m_mpvInstall, &QPushButton::clicked, this, &InfoDialog::mpvPluginInstallationRequest);
    connect(loadMotionPath, &QPushButton::clicked, this, &InfoDialog::loadMotionPathRequest);
    connect(m_closeWithPlayer, &QCheckBox::toggled, this, &InfoDialog::closeWithMediaPlayerChanged);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_shaping, &ShapingPage::shapingChangedByUi, this, &InfoDialog::shapingChangedByUi);
    connect(m_outputs, &OutputsPage::outputsChangedByUi, this, &InfoDialog::outputsChangedByUi);
    connect(m_axes, &AxesPage::axisAdjustmentsChangedByUi, this,
            &InfoDialog::axisAdjustmentsChangedByUi);

    // Fills the path and status rows from the load result passed in when the dialog was opened.
    onMotionFilePathLoaded(loadResult, motionFilePath);
}

void InfoDialog::showMovieOffset(const QString& movieUri, bool own, double offsetMs)
{
    // Both blockers stop the checkbox and spin box from emitting movieOffsetChangedByUi while they
    // are filled from outside.
    const QSignalBlocker ownBlocker(m_movieOwn);
    const QSignalBlocker offsetBlocker(m_movieOffset);
    // With no movie, the own-offset box is disabled but still shows the given state.
    m_movieOwn->setEnabled(!movieUri.isEmpty());
    m_movieOwn->setChecked(own);
    m_movieOffset->setEnabled(own);
    m_movieOffset->setValue(offsetMs);
    const QString tip = movieUri.isEmpty() ? tr("No movie has played yet") : movieUri;
    m_movieLabel->setToolTip(tip);
    m_movieOwn->setToolTip(tip);
}

void InfoDialog::done(int result)
{
    // QDialog's reject and accept both end here, so the Close button and Escape also release the
    // seat.
    m_test->letGo();
    QDialog::done(result);
}

void InfoDialog::setMpvIntegration(MpvIntegrationState state, const QString& text)
{
    m_mpvStatus->setText(text);
    m_mpvInstall->setVisible(state == MpvIntegrationState::PluginNotInstalled);
}

void InfoDialog::onTimeOffsetChanged(double timeOffsetMs)
{
    // The box is set only when the value differs; such a change still emits valueChanged and so
    // timeOffsetChangedByUi.
    if (m_timeOffset->value() != timeOffsetMs)
        m_timeOffset->setValue(timeOffsetMs);
}

void InfoDialog::onMotionFilePathLoaded(MotionAsyncLoader::FinishResult result, QString filePath)
{
    // Loaded and LengthMismatch keep the file's path. Every other result, PathTooLong included,
    // shows Not loaded with its own status text.
    switch (result) {
    case MotionAsyncLoader::Loaded:
        m_fullMotionPath = filePath;
        m_motionStatus->setText(tr("Matches current movie"));
        break;
    case MotionAsyncLoader::LengthMismatch:
        m_fullMotionPath = filePath;
        m_motionStatus->setText(tr("Does not match current movie"));
        break;
    case MotionAsyncLoader::PathTooLong:
        m_fullMotionPath = tr("Not loaded");
        m_motionStatus->setText(tr("Movie path too long"));
        break;
    default:
        m_fullMotionPath = tr("Not loaded");
        m_motionStatus->setText(tr("Not available"));
        break;
    }
    showMotionPath();
}

void InfoDialog::onMediaPlayerConnected(QString playerName)
{
    // Escaped because the label shows rich text.
    m_status->setText(playerName.toHtmlEscaped());
    m_install->setVisible(false); // a connected player runs the plug-in: it is installed
}

void InfoDialog::onMediaPlayerDisconnected()
{
    // The Install button keeps whatever visibility it last had.
    m_status->setText(tr("Not connected"));
}

bool InfoDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Elided for the label's own width once the layout has given it one: the dialog's resize
    // comes before its layout has sized the label, and eliding then cut even "Not loaded".
    if (watched == m_motionPath && event->type() == QEvent::Resize)
        showMotionPath();
    // The event is always passed on, never consumed.
    return QDialog::eventFilter(watched, event);
}

void InfoDialog::showMotionPath()
{
    // Middle elision keeps both the start of the path and its end with the file name, dropping
    // folders in between to fit the label's current width.
    m_motionPath->setText(m_motionPath->fontMetrics().elidedText(m_fullMotionPath, Qt::ElideMiddle,
                                                                 m_motionPath->width()));
    m_motionPath->setToolTip(m_fullMotionPath);
}
