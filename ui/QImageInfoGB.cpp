/*
 * Shows a single word-wrapped label in a group box that starts hidden; SetImageInfo replaces the
 * label's text with a colour-depth line chosen from the image's depth.
 */
#include "ui/QImageInfoGB.h"

#include <QGridLayout>
#include <QImage>
#include <QLabel>

#include "ui/QSPP.h"

QImageInfoGB::QImageInfoGB(QSPP* page) : QGroupBox(page)
{
    setTitle(QStringLiteral("Image info:"));
    m_layout = new QGridLayout(this);
    m_infoLabel = new QLabel(QStringLiteral("Image info text"), this);
    // The panel has a fixed width; the longest text wraps instead of widening the page.
    m_infoLabel->setWordWrap(true);
    m_layout->addWidget(m_infoLabel, 0, 0);
    hide();
}

// Depth 1 reads as needing no palette change and 24 or more as needing one; anything between gets
// the bare line, so 8 gives "Color depth: 8 bpp", and so does 0 with "0 bpp".
QString QImageInfoGB::InfoTextForDepth(int depth)
{
    if (depth == 1)
        return QStringLiteral("Color depth: %1 bpp (no need palette transformations)").arg(depth);
    if (depth < 24)
        return QStringLiteral("Color depth: %1 bpp").arg(depth);
    return QStringLiteral("Color depth: %1 bpp (need palette transformations)").arg(depth);
}

void QImageInfoGB::SetImageInfo(const QImage& image)
{
    m_infoLabel->setText(InfoTextForDepth(image.depth()));
}

QString QImageInfoGB::InfoText() const
{
    return m_infoLabel->text();
}
