#pragma once
// The dialogs of the video calibration: DLGVIDEONEW (eye and camera system of a new
// calibration) and the four slider dialogs DLGGAIN, DLGOFFSET, DLGTHRMAN and DLGDIAMAN.

#include "ui/dialog.h"

#include <cstdint>
#include <functional>

namespace zel::video {
class VideoCalibration;
}

namespace zel::video::ui {

extern const zel::ui::DialogTemplate kDlgVideoNew;
extern const zel::ui::DialogTemplate kDlgGain;
extern const zel::ui::DialogTemplate kDlgOffset;
extern const zel::ui::DialogTemplate kDlgThrMan;
extern const zel::ui::DialogTemplate kDlgDiaMan;

// "Nouveau  Calibrage Video": one eye, one present system; "Commencer" keeps them.
class VideoNewDialog : public zel::ui::Dialog {
    Q_OBJECT
public:
    VideoNewDialog(std::uint32_t eye, std::uint32_t system, QWidget* owner);
    std::uint32_t Eye() const { return m_eye; }
    std::uint32_t System() const { return m_system; }

protected:
    void OnInit() override;
    void OnCommand(int id, zel::ui::Notify what) override;

private:
    std::uint32_t m_eye, m_system;
};

// A modeless slider over one value of the record: the value follows the slider at once where
// it acts live (gain, offset on the board, threshold on the display mapping), the record takes
// it on "OK", and "Abandonner" puts back what the record holds. Gain, offset and threshold
// open centred on the main window; dragged back into the main window from outside, a slider
// dialog aligns its bottom edge once with the main window's.
class SliderDialog : public zel::ui::Dialog {
    Q_OBJECT
public:
    // The command of the tool bar button, the application state flag of the open dialog.
    std::uint32_t Command() const { return m_command; }
    std::uint64_t OpenFlag() const { return m_flag; }
    // Moves the slider and its text to the record's value (the defaults).
    void ShowRecordValue();
    // As "Abandonner".
    void Abandon();
    bool Finished() const { return m_finished; }
    // Called when the dialog has closed either way.
    void SetClosedHandler(std::function<void(SliderDialog&)> handler) {
        m_closed = std::move(handler);
    }

protected:
    SliderDialog(const zel::ui::DialogTemplate& tmpl, int slider, int text, std::uint32_t command,
                 std::uint64_t flag, VideoCalibration& calibration, QWidget* owner);
    // The slider position of the record's value, the value text of a position.
    virtual int RecordPosition() const = 0;
    virtual std::string Text(int position) const = 0;
    virtual void Preview(int position) { (void)position; }
    virtual void Store(int position) = 0;
    virtual void Restore() {}

    void OnInit() override;
    void OnCommand(int id, zel::ui::Notify what) override;
    void moveEvent(QMoveEvent* event) override;

    VideoCalibration& m_calibration;

private:
    void Finish();

    int m_slider, m_text;
    std::uint32_t m_command;
    std::uint64_t m_flag;
    std::function<void(SliderDialog&)> m_closed;
    bool m_finished = false;
};

// Gain and offset: the value is the position in hundredths, written to the board as it moves.
class BoardSliderDialog : public SliderDialog {
    Q_OBJECT
protected:
    using SliderDialog::SliderDialog;
    virtual float RecordValue() const = 0;
    virtual void PreviewValue(float value) = 0;
    virtual void StoreValue(float value) = 0;

    int RecordPosition() const override;
    std::string Text(int position) const override;
    void Preview(int position) override;
    void Store(int position) override;
    void Restore() override;
};

class GainDialog : public BoardSliderDialog {
    Q_OBJECT
public:
    GainDialog(VideoCalibration& calibration, QWidget* owner);

protected:
    float RecordValue() const override;
    void PreviewValue(float value) override;
    void StoreValue(float value) override;
};

class OffsetDialog : public BoardSliderDialog {
    Q_OBJECT
public:
    OffsetDialog(VideoCalibration& calibration, QWidget* owner);

protected:
    float RecordValue() const override;
    void PreviewValue(float value) override;
    void StoreValue(float value) override;
};

// Threshold: the level shows on the display mapping as it moves.
class ThresholdDialog : public SliderDialog {
    Q_OBJECT
public:
    ThresholdDialog(VideoCalibration& calibration, QWidget* owner);

protected:
    int RecordPosition() const override;
    std::string Text(int position) const override;
    void Preview(int position) override;
    void Store(int position) override;
    void Restore() override;
};

// Diameter: nothing acts before "OK".
class DiameterDialog : public SliderDialog {
    Q_OBJECT
public:
    DiameterDialog(VideoCalibration& calibration, QWidget* owner);

protected:
    int RecordPosition() const override;
    std::string Text(int position) const override;
    void Store(int position) override;
    void showEvent(QShowEvent* event) override;
};

}  // namespace zel::video::ui
