/*
 * Builds the wizard dock and drives its page flow. Five pages sit in a stacked widget inside a
 * scroll area; Reset, Back and Next switch pages through ShowPage, which sets the title and
 * refreshes the bottom buttons. Leaving the options page with Next, or pressing Vectorize!, first
 * copies that page's values into the current options in the app settings. UpdateBottomButtons sets
 * the buttons from the current page, the document image and the count of contours and arcs; it
 * runs on every page switch and on the main window's image-changed and file-opened signals.
 * CatchPageChanged caps the stack's height at the shown page's size hint.
 */
#include "ui/QSidePanel.h"

#include <QApplication>
#include <QCommandLinkButton>
#include <QFrame>
#include <QGridLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>

#include "app/CAppSettings.h"
#include "ui/MainWindow.h"
#include "ui/QSPP.h"
#include "ui/QSPP1LoadImage.h"
#include "ui/QSPP2AdvancedMode.h"
#include "ui/QSPP2SimpleMode.h"
#include "ui/QSPP3AdvancedMode.h"
#include "ui/QSPP4SaveFile.h"
#include "ui/QPresetGB.h"
#include "ui/TakePageOptions.h"

QSidePanel::QSidePanel(MainWindow* parent)
    : QDockWidget(parent), m_mainWindow(parent != nullptr ? parent : g_pMainWindow)
{
    EnsureSidePanelResources();
    // Loading the settings brings no preset names: they come from the preset files, and
    // the options page's preset box is filled from them.
    if (AppSettings().PresetNames.isEmpty())
        AppSettings().UpdatePresetList();
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    if (m_mainWindow != nullptr) {
        connect(m_mainWindow, SIGNAL(SignalImageChanged()), this, SLOT(UpdateBottomButtons()));
        // A newly opened image starts the wizard from its first page.
        connect(m_mainWindow, SIGNAL(SignalFileOpened(bool)), this, SLOT(CatchFileOpened(bool)));
    }

    m_titleLabel = new QLabel(QStringLiteral("title"), this);
    m_titleLabel->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    // The title bar's background is the palette's active highlight colour, read once when the
    // panel is built.
    const QString highlight = QApplication::palette().color(QPalette::Active, QPalette::Highlight).name();
    m_titleLabel->setStyleSheet(QStringLiteral("QLabel {font-family: \"Roboto Lt\";\tfont-size: 18pt; background: ") +
                                highlight + QStringLiteral("; padding-left: 10px; padding-top: 4px;}"));
    // The label replaces the dock's own title bar and shows the page title that ShowPage sets.
    setTitleBarWidget(m_titleLabel);

    m_vectorizeButton = NewButton(QStringLiteral("  Vectorize!"), QStringLiteral(":/images/vector_start_red.png"),
                                  SLOT(OnVectorizeBtn()));
    m_resetButton =
        NewButton(QStringLiteral("  Reset"), QStringLiteral(":/images/PageReset.png"), SLOT(SetSPP1LoadImage()));
    m_backButton = NewButton(QStringLiteral("  Back"), QStringLiteral(":/images/PagePrev.png"), SLOT(OnBackPage()));
    m_nextButton = NewButton(QStringLiteral("  Next"), QStringLiteral(":/images/PageNext.png"), SLOT(OnNextPage()));

    m_frame = new QFrame(this);
    m_frame->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    m_mainLayout = new QGridLayout();
    m_pageStack = new QStackedWidget();
    m_scrollArea = new QScrollArea();
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setWidget(m_pageStack);
    m_bottomLayout = new QGridLayout();
    // Vectorize! spans all three columns of the top row; Reset, Back and Next share the row below
    // it.
    m_bottomLayout->addWidget(m_vectorizeButton, 0, 0, 1, 3);
    m_bottomLayout->addWidget(m_resetButton, 1, 0);
    m_bottomLayout->addWidget(m_backButton, 1, 1);
    m_bottomLayout->addWidget(m_nextButton, 1, 2);
    // These are the compact sizes. UpdateBottomButtons raises the button to 32 and row 0 to 48
    // only while the options page is shown.
    m_vectorizeButton->setMinimumHeight(8);
    m_resetButton->setMinimumHeight(48);
    m_backButton->setMinimumHeight(48);
    m_nextButton->setMinimumHeight(48);
    m_bottomLayout->setRowMinimumHeight(0, 8);
    m_bottomLayout->setRowMinimumHeight(1, 64);
    m_mainLayout->addWidget(m_scrollArea, 0, 0);
    m_mainLayout->addLayout(m_bottomLayout, 1, 0);
    m_frame->setLayout(m_mainLayout);
    setWidget(m_frame);
    connect(m_pageStack, SIGNAL(currentChanged(int)), this, SLOT(CatchPageChanged(int)));

    m_loadPage = new QSPP1LoadImage(m_mainWindow, this);
    m_simplePage = new QSPP2SimpleMode(m_mainWindow, this);
    m_preprocessPage = new QSPP2AdvancedMode(m_mainWindow, this);
    m_optionsPage = new QSPP3AdvancedMode(m_mainWindow, this);
    m_savePage = new QSPP4SaveFile(m_mainWindow, this);
    // The stack order is load, simple, pre-process, options, save; navigation compares page
    // pointers, not indexes.
    m_pageStack->addWidget(m_loadPage);
    m_pageStack->addWidget(m_simplePage);
    m_pageStack->addWidget(m_preprocessPage);
    m_pageStack->addWidget(m_optionsPage);
    m_pageStack->addWidget(m_savePage);
    // The method number arrives as the index argument. CatchPageChanged only checks it against -1
    // and then measures the current page, so a method change refits the stack to the options
    // page's new height.
    connect(m_optionsPage, SIGNAL(SignalVectorizeMethodChanged(int)), this, SLOT(CatchPageChanged(int)));

    // The dock cannot be closed, moved or floated, and its width is fixed at 400.
    setFeatures(QDockWidget::NoDockWidgetFeatures);
    setMinimumWidth(400);
    setMaximumWidth(400);
    // Sets the first button states with the load page current, since it was the first page added.
    // The title stays "title" until a page is shown through ShowPage.
    UpdateBottomButtons();
}

QPushButton* QSidePanel::NewButton(const QString& text, const QString& icon, const char* slot)
{
    auto* button = new QPushButton(QIcon(icon), text, this);
    button->setIconSize(QSize(24, 24));
    // The slot is named as a string, so a misspelt slot fails only at run time, with a warning.
    connect(button, SIGNAL(clicked()), this, slot);
    return button;
}

const QImage* QSidePanel::DocumentImage() const
{
    // Null when there is no main window.
    return m_mainWindow != nullptr ? m_mainWindow->Document().GetImage() : nullptr;
}

void QSidePanel::ShowPage(QWidget* page, const QString& title)
{
    m_titleLabel->setText(title);
    // UpdateBottomButtons runs even when the page does not change and no currentChanged is
    // emitted.
    m_pageStack->setCurrentWidget(page);
    UpdateBottomButtons();
}

void QSidePanel::SetSPP1LoadImage()
{
    ShowPage(m_loadPage, m_loadPage->Title());
}

void QSidePanel::SetSPP2SimpleMode()
{
    ShowPage(m_simplePage, m_simplePage->Title());
}

void QSidePanel::SetSPP2AdvancedMode()
{
    ShowPage(m_preprocessPage, m_preprocessPage->Title());
}

void QSidePanel::SetSPP3AdvancedMode()
{
    ShowPage(m_optionsPage, m_optionsPage->Title());
}

void QSidePanel::SetSPP4SaveFile()
{
    ShowPage(m_savePage, m_savePage->Title());
}

void QSidePanel::OnNextPage()
{
    // From the load page Next skips the simple page and goes to pre-processing; on the simple and
    // save pages Next does nothing here.
    QWidget* current = m_pageStack->currentWidget();
    if (current == m_loadPage) {
        SetSPP2AdvancedMode();
    } else if (current == m_preprocessPage) {
        SetSPP3AdvancedMode();
    } else if (current == m_optionsPage) {
        CVecSettings& settings = AppSettings();
        // The page's controls are read into its own record before that record is taken into the
        // settings, so what is taken holds the values on screen.
        m_optionsPage->GetOptions(&m_optionsPage->Options());
        TakePageOptions(settings, m_optionsPage->Options());
        StoreCurrentPreset(settings, this);
        SetSPP4SaveFile();
    }
}

void QSidePanel::OnBackPage()
{
    QWidget* current = m_pageStack->currentWidget();
    // Both second-step pages lead back to the load page; on the load page Back does nothing.
    if (current == m_simplePage || current == m_preprocessPage)
        SetSPP1LoadImage();
    else if (current == m_optionsPage)
        SetSPP2AdvancedMode();
    else if (current == m_savePage)
        SetSPP3AdvancedMode();
}

void QSidePanel::OnVectorizeBtn()
{
    // Vectorising runs with the current options, so they take the page's values first,
    // by the same rule as leaving the page (a changed predefined preset is renamed).
    m_optionsPage->GetOptions(&m_optionsPage->Options());
    TakePageOptions(AppSettings(), m_optionsPage->Options());
    // The box must not go on naming the preset the options just left: while it does,
    // choosing that preset again is no change to the box and would not load it.
    m_optionsPage->PresetBox()->SetCurrentPreset(QString::fromStdString(AppSettings().CurrentOptions.PresetName));
    // Without a main window the options are still taken, but nothing is vectorised.
    if (m_mainWindow != nullptr)
        m_mainWindow->OnVectorStartVectorizing();
    // Refreshed so that Next and Save follow the new count of contours and arcs.
    UpdateBottomButtons();
}

void QSidePanel::CatchPageChanged(int index)
{
    QWidget* page = m_pageStack->currentWidget();
    // The index is -1 when the stack has no current page.
    if (index == -1 || page == nullptr)
        return;
    // A page that was never shown has not had its style sheet applied yet; its size
    // hint would leave out the group boxes' margins.
    page->ensurePolished();
    // Capping the height at the page's hint keeps the stack from growing past the page's content
    // inside the scroll area.
    m_pageStack->setMaximumHeight(page->sizeHint().height());
}

void QSidePanel::CatchFileOpened(bool isFileOpened)
{
    // On a close the current page stays and only the buttons are updated.
    if (isFileOpened)
        SetSPP1LoadImage();
    else
        UpdateBottomButtons();
}

void QSidePanel::UpdateBottomButtons()
{
    QWidget* current = m_pageStack->currentWidget();
    const QImage* image = DocumentImage();
    // The depth is 0 without an image, so the pre-process check below fails.
    const int depth = image != nullptr ? image->depth() : 0;
    const bool hasImage = image != nullptr && !image->isNull();
    size_t vectors = 0;
    if (m_mainWindow != nullptr)
        vectors = m_mainWindow->Document().Contours.size() + m_mainWindow->Document().Arcs.size();
    // What needs an image (or vectors) is disabled without one, on whichever page.
    m_vectorizeButton->setEnabled(hasImage);
    // The save button sits on the save page but is updated from every page, so it is already right
    // when that page is shown.
    m_savePage->SaveButton()->setEnabled(vectors > 0);

    // These are the defaults; the load, options and pre-process pages override Next below.
    m_resetButton->setEnabled(current != m_loadPage);
    m_backButton->setEnabled(current != m_loadPage);
    m_nextButton->setEnabled(current != m_savePage);

    // On the load page Next needs an image with a positive width and height.
    if (current == m_loadPage)
        m_nextButton->setEnabled(image != nullptr && image->width() > 0 && image->height() > 0);

    if (current == m_optionsPage) {
        m_vectorizeButton->setMinimumHeight(32);
        m_bottomLayout->setRowMinimumHeight(0, 48);
        m_vectorizeButton->show();
        // Next from the options page needs at least one contour or arc, so the image must be
        // vectorised first.
        m_nextButton->setEnabled(vectors > 0);
    } else {
        m_vectorizeButton->setMinimumHeight(8);
        m_bottomLayout->setRowMinimumHeight(0, 8);
        m_vectorizeButton->hide();
    }

    // Pre-processing lets Next through only for images of 1 to 8 bits per pixel; a 32-bit image
    // keeps Next disabled.
    if (current == m_preprocessPage)
        m_nextButton->setEnabled(hasImage && depth >= 1 && depth <= 8);

    for (int i = 0; i < m_pageStack->count(); ++i) {
        QWidget* page = m_pageStack->widget(i);
        // Only the current page expands; the others are Ignored, so their size hints do not
        // stretch the stack.
        const QSizePolicy::Policy policy = page == current ? QSizePolicy::Expanding : QSizePolicy::Ignored;
        page->setSizePolicy(QSizePolicy(policy, policy, QSizePolicy::DefaultType));
    }
}
