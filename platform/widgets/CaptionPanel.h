#pragma once

#include <QColor>
#include <QFrame>
#include <QIcon>

// A panel with a caption strip along its left or top edge: a small icon and
// a white bold caption on the active-caption colour, flat, without caption
// buttons. Children (and a layout) fill the rest of the panel.
class CaptionPanel : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
    Q_PROPERTY(Position captionPosition READ captionPosition WRITE setCaptionPosition)
    Q_PROPERTY(QColor captionColor READ captionColor WRITE setCaptionColor)
    Q_PROPERTY(QColor captionTextColor READ captionTextColor WRITE setCaptionTextColor)
public:
    enum Position { Left, Top };
    Q_ENUM(Position)

    explicit CaptionPanel(QWidget* parent = nullptr);

    QString caption() const { return caption_; }
    void setCaption(const QString& caption);

    Position captionPosition() const { return position_; }
    void setCaptionPosition(Position position);

    QIcon icon() const { return icon_; }
    void setIcon(const QIcon& icon);

    // The strip's colours; the style sheet may set them
    // (qproperty-captionColor, qproperty-captionTextColor).
    QColor captionColor() const { return captionColor_; }
    void setCaptionColor(const QColor& color);
    QColor captionTextColor() const { return captionTextColor_; }
    void setCaptionTextColor(const QColor& color);

    // Bold 10 pt of the panel's own font family.
    QFont captionFont() const;

    // The strip's rectangle, in the panel's coordinates.
    QRect captionRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int stripThickness() const;
    void updateMargins();

    QString caption_;
    Position position_ = Left;
    QIcon icon_;
    QColor captionColor_;
    QColor captionTextColor_ = Qt::white;
};
