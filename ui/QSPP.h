#pragma once
// The base of the side panel's pages: a title, a vertical layout, the image information
// and preset boxes (hidden until a page places and shows them) and the main window that
// receives the page's commands.
#include <QString>
#include <QWidget>

class MainWindow;
class QImageInfoGB;
class QPresetGB;
class QVBoxLayout;

// Registers the side panel's pictures and style sheet (any number of calls).
void EnsureSidePanelResources();

class QSPP : public QWidget
{
    Q_OBJECT

public:
    QSPP(const QString& title, MainWindow* mainWindow, QWidget* parent = nullptr);

    const QString& Title() const { return m_title; }
    QVBoxLayout* PageLayout() const { return m_pageLayout; }
    QImageInfoGB* ImageInfoBox() const { return m_imageInfo; }
    QPresetGB* PresetBox() const { return m_presetBox; }
    MainWindow* GetMainWindow() const { return m_mainWindow; }

    // The style sheet every page carries (group boxes and check indicators).
    static QString PageStyleSheet();

public slots:
    // A preset was chosen in the preset box; pages without one ignore it.
    virtual void CatchPresetChanged(int index);
    // The preset box's "Save To..." button.
    virtual void OnPresetSaveToBtn();

protected:
    void resizeEvent(QResizeEvent* event) override;

    QString m_title;
    QVBoxLayout* m_pageLayout = nullptr;
    QImageInfoGB* m_imageInfo = nullptr;
    QPresetGB* m_presetBox = nullptr;
    MainWindow* m_mainWindow = nullptr;
};
