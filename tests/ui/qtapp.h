#pragma once
// One QApplication for the whole test program (offscreen).

class QApplication;

namespace zel::testing {
QApplication& TestApp();
}
