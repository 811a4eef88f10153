/*
 * Declares a splash dialog that ends itself through a timer started when it is first shown or
 * activated.
 */
#pragma once
// The splash window shown while the main window starts.
#include <QDialog>

class QFrame;
class QLabel;
class QTimer;

namespace sorvinex {

class TfrmStartScreen : public QDialog {
    Q_OBJECT
public:
    // Milliseconds from the first show or activation; later activations do not extend a running
    // countdown.
    static constexpr int DisplayMs = 2500;

    explicit TfrmStartScreen(QWidget* parent = nullptr);

    QWidget* Farbverlauf = nullptr;
    QFrame* bvlMain = nullptr;
    QLabel* imgLogo = nullptr;
    QTimer* Timer1 = nullptr;

public slots:
    void FormActivate();
    void Timer1Timer();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
};

}  // namespace sorvinex
