// The profile menu and the profile bar.
#include "app/Form1.h"

namespace tessaro {

void TForm1::PROMENUClick(QAction* sender) {}
void TForm1::MYMeasureItem(QAction* sender, int& width, int& height) {}
void TForm1::MYDrawItem(QAction* sender, QPainter& canvas, const QRect& rect, bool selected) {}
void TForm1::profile_barMouseEnter(QObject* sender) {}
void TForm1::profile_barMouseLeave(QObject* sender) {}
void TForm1::profile_barMouseDown(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                                  int y) {}
void TForm1::profile_barMouseUp(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                                int y) {}
void TForm1::Button_profileClick(QObject* sender) {}
void TForm1::casdf1Click(QObject* sender) {}
void TForm1::ChangeProfile1Click(QObject* sender) {}
void TForm1::BuildProfileMenu() {}
void TForm1::RebuildRecentMenu() {}
void TForm1::RebuildUserMenu(const std::vector<TUserProfileItem>& items) {}
void TForm1::DrawProfileBar(int state) {}
void TForm1::ShowDefaultProfileOnBar() {}

}  // namespace tessaro
