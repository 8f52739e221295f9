#pragma once
// The picture that follows the cursor while a job is dragged: a small frameless window above
// the others, placed in screen coordinates, that never takes the focus or the mouse. It shows
// either the dragged item or the no-entry sign.

#include <QPixmap>
#include <QWidget>

class DragPicture : public QWidget {
  public:
    enum class Kind { None, Item, Forbidden };

    // A window of its own, owned by `owner`.
    explicit DragPicture(QWidget* owner);

    // Shows `picture` with its top-left corner at `screenPos`, in place of any other.
    void Begin(Kind kind, const QPixmap& picture, const QPoint& screenPos);
    void Move(const QPoint& screenPos);
    // Hides the picture and forgets it.
    void End();

    // What is on the screen now: None while hidden.
    Kind Showing() const { return kind_; }
    const QPixmap& Picture() const { return picture_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPixmap picture_;
    Kind kind_ = Kind::None;
};
