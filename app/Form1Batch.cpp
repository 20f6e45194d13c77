// The batch run and the converter's events.
#include "app/Form1.h"

namespace tessaro {

void TForm1::ZofButton_RUNClick(QObject* sender) {}
void TForm1::StartConversion1Click(QObject* sender) {}
void TForm1::Timer_mergeTimer(QObject* sender) {}
void TForm1::Timer_closeTimer(QObject* sender) {}

}  // namespace tessaro
