/*
 * Builds the About box once in the constructor and lays it out on a grid. It holds a label with
 * the product name and version text, two rich-text link labels that open outside the program, a
 * picture and an OK button that accepts.
 */
#include "ui/QAboutDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "ui/UiResources.h"

// The minor number is padded to two digits: major 1 with minor 5 gives "v1.05", and minor 12 gives
// "v1.12".
QString QAboutDlg::VersionText() { return QString::asprintf("v%i.%02i", VersionMajor, VersionMinor); }

QAboutDlg::QAboutDlg(QWidget* parent) : QDialog(parent)
{
    EnsureUiResources();
    setWindowTitle(tr("About Quillforge Lite"));
    auto* grid = new QGridLayout(this);

    auto* product = new QLabel(QStringLiteral("Quillforge Lite ") + VersionText() +
                                   QStringLiteral("\nCopyright (C) Halvorsted.\nAll rights reserved."),
                               this);
    auto* web = new QLabel(
        QStringLiteral("<a href=\"https://www.halvorsted.com/quillforge\">www.halvorsted.com/quillforge</a>"), this);
    auto* mail = new QLabel(QStringLiteral("<a href=\"mailto:support@halvorsted.com\">support@halvorsted.com</a>"), this);
    for (QLabel* link : {web, mail})
    {
        link->setTextFormat(Qt::RichText);
        link->setTextInteractionFlags(Qt::TextBrowserInteraction);
        // With external links opened by the label itself, clicking a link needs no handler in the
        // dialog.
        link->setOpenExternalLinks(true);
    }
    auto* picture = new QLabel(this);
    picture->setPixmap(QPixmap(QStringLiteral(":/images/QuillforgeLite_64_64.png")));
    auto* ok = new QPushButton(tr("OK"), this);
    connect(ok, SIGNAL(clicked()), this, SLOT(accept()));

    grid->addWidget(product, 0, 0);
    grid->addWidget(web, 1, 0);
    grid->addWidget(mail, 2, 0);
    grid->addWidget(picture, 0, 1, 2, 1);
    grid->addWidget(ok, 2, 1);
    // SetFixedSize holds the dialog at its layout's size hint, so the user cannot resize it.
    grid->setSizeConstraint(QLayout::SetFixedSize);
}
