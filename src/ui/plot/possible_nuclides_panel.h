#pragma once
// The Possible Radionuclides list: the analysis library's lines near the
// cursor's energy, for a dock beside the plot.

#include <QStringList>
#include <QWidget>

class QListWidget;

namespace corvalites {
struct Workspace;
}

namespace corvalites::ui {

class PossibleNuclidesPanel : public QWidget {
    Q_OBJECT

  public:
    explicit PossibleNuclidesPanel(const Workspace& ws, QWidget* parent = nullptr);

    // Shows the lines at a cursor channel (connect to the plot's cursorMoved).
    void ShowAt(int cursorChannel);
    QStringList lines() const;

  private:
    const Workspace& ws_;
    QListWidget* list_;
};

}  // namespace corvalites::ui
