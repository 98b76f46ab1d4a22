#pragma once
// The wizard dock on the left of the main window: load an image, pre-process it, set the
// vectorisation options, vectorise and save. Its pages sit in a stack inside a scroll
// area; the Vectorize!, Reset, Back and Next buttons below follow the page and the
// document.
#include <QDockWidget>

class MainWindow;
class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QSPP1LoadImage;
class QSPP2AdvancedMode;
class QSPP2SimpleMode;
class QSPP3AdvancedMode;
class QSPP4SaveFile;
class QStackedWidget;

class QSidePanel : public QDockWidget
{
    Q_OBJECT

public:
    explicit QSidePanel(MainWindow* parent);

    QLabel* TitleLabel() const { return m_titleLabel; }
    QStackedWidget* PageStack() const { return m_pageStack; }
    QSPP1LoadImage* LoadPage() const { return m_loadPage; }
    QSPP2SimpleMode* SimplePage() const { return m_simplePage; }
    QSPP2AdvancedMode* PreprocessPage() const { return m_preprocessPage; }
    QSPP3AdvancedMode* OptionsPage() const { return m_optionsPage; }
    QSPP4SaveFile* SavePage() const { return m_savePage; }
    QPushButton* VectorizeButton() const { return m_vectorizeButton; }
    QPushButton* ResetButton() const { return m_resetButton; }
    QPushButton* BackButton() const { return m_backButton; }
    QPushButton* NextButton() const { return m_nextButton; }
    QGridLayout* BottomLayout() const { return m_bottomLayout; }
    QScrollArea* ScrollArea() const { return m_scrollArea; }

public slots:
    void SetSPP1LoadImage();
    void SetSPP2SimpleMode();
    void SetSPP2AdvancedMode();
    void SetSPP3AdvancedMode();
    void SetSPP4SaveFile();
    void UpdateBottomButtons();
    // Opening an image shows the first page; closing disables what needs an image.
    void CatchFileOpened(bool isFileOpened);
    void CatchPageChanged(int index);
    void OnBackPage();
    void OnNextPage();
    void OnVectorizeBtn();

private:
    void ShowPage(QWidget* page, const QString& title);
    QPushButton* NewButton(const QString& text, const QString& icon, const char* slot);
    const QImage* DocumentImage() const;

    QFrame* m_frame = nullptr;
    QLabel* m_titleLabel = nullptr;
    QGridLayout* m_mainLayout = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    QStackedWidget* m_pageStack = nullptr;
    QGridLayout* m_bottomLayout = nullptr;
    QSPP1LoadImage* m_loadPage = nullptr;
    QSPP2SimpleMode* m_simplePage = nullptr;
    QSPP2AdvancedMode* m_preprocessPage = nullptr;
    QSPP3AdvancedMode* m_optionsPage = nullptr;
    QSPP4SaveFile* m_savePage = nullptr;
    QPushButton* m_vectorizeButton = nullptr;
    QPushButton* m_resetButton = nullptr;
    QPushButton* m_backButton = nullptr;
    QPushButton* m_nextButton = nullptr;
    MainWindow* m_mainWindow = nullptr;
};
