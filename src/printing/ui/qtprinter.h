#pragma once
// The print system of the workstation: the default printer through Qt (CUPS), or a PDF file.
//
// Configuration, section [PRINTER] of zelmora.cfg (ours, besides the keys of the print
// dialogs):
//   output = printer   the default printer; a PDF file when there is none, or when it cannot
//                      be opened or refuses the job at its first page (the default)
//   output = pdf       always a PDF file
//   pdfdir = DIR       where PDF print-outs go; default ~/Documents/Zelmora
//                      ($XDG_DOCUMENTS_DIR/Zelmora), created when missing
// A PDF print-out is named Zelmora-YYYYMMDD-HHMMSS.pdf (UTC), with -2, -3 … when that name is
// taken, and the user is told where it went. "SYS.PTR.INI.000" is reported only when neither
// the printer nor the file can be opened.

#include "printing/printpage.h"

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace zel::printing {

class QtPrintSystem : public PrintSystem {
public:
    // Told the destination of every PDF print-out with its page count; by default a line on
    // standard error. InstallMessageBoxNotifier shows a message box instead.
    using Notifier = std::function<void(const std::string& path, int pages)>;

    QtPrintSystem();

    // Every job goes to this PDF file (zelmora-cli print-test, tests); empty: the rules above.
    void SetForcedPdfPath(std::string path) { m_forcedPdf = std::move(path); }
    void SetNotifier(Notifier notifier) { m_notifier = std::move(notifier); }
    // A message box over parent, shown on the GUI thread whichever thread printed.
    void InstallMessageBoxNotifier(QWidget* parent);

    std::unique_ptr<PrintDevice> OpenDefaultPrinter() override;
    void Beep() override;
    void JobEnded(const PrintDevice& device, int pages) override;

    // The PDF directory of the rules above, and the next free file name in it.
    static std::string PdfDirectory();
    static std::string NextPdfPath(const std::string& directory);

private:
    std::string m_forcedPdf;
    Notifier m_notifier;
};

// A PDF device on its own (A4, 600 dpi, 5 mm margins): null when the file cannot be written.
std::unique_ptr<PrintDevice> OpenPdfDevice(const std::string& path);

}  // namespace zel::printing
