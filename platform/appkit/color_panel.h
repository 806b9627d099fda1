#pragma once

#include <memory>
#include <string>

#include "platform/appkit/notification_center.h"
#include "platform/appkit/panel.h"
#include "platform/appkit/text_field.h"
#include "platform/graphics/color.h"

namespace appkit {

class View;

// The colour panel: one shared panel holding a colour, chosen by clicking a swatch or by typing
// red, green and blue (0..255) or a hexadecimal "RRGGBB". Its caller installs a window delegate,
// runs it modally (Application::RunModalForWindow) and learns the choice when the delegate is
// asked whether the panel may close; closing the panel is the only way to end the choice. A
// queued scripted answer (ScriptedAnswers) sets its colour and closes the panel when it becomes
// key; headless, without one, it closes keeping its colour; on a window system it waits for the
// user. Every choice is recorded with the scripted answers. Main thread.
class ColorPanel : public Panel, private TextFieldDelegate {
 public:
  // The shared panel; a new one once the last has closed.
  static std::shared_ptr<ColorPanel> Shared();

  ColorPanel();
  ~ColorPanel() override;
  const char* ClassName() const override { return "ColorPanel"; }

  const gfx::Color& GetColor() const { return color_; }
  // Shows the colour in the swatch preview and the fields (alpha is dropped).
  void SetColor(const gfx::Color& color);

  // The swatches of the grid, row by row.
  static constexpr int kSwatchColumns = 8;
  static constexpr int kSwatchRows = 4;
  static gfx::Color SwatchColor(int index);

  TextField* RedField() const { return fields_[0].get(); }
  TextField* GreenField() const { return fields_[1].get(); }
  TextField* BlueField() const { return fields_[2].get(); }
  TextField* HexField() const { return fields_[3].get(); }
  View* SwatchView() const { return swatches_.get(); }

 private:
  void ControlTextDidChange(TextField& field) override;
  void ControlTextDidEndEditing(TextField& field) override;
  // Reads the edited field; a valid entry becomes the colour, the other fields follow.
  void TakeField(TextField& field);
  void ShowInFields(const TextField* except);
  void BecameKey();

  gfx::Color color_ = gfx::Color::FromRgba8(0, 0, 0);
  gfx::Color initial_ = color_;
  std::shared_ptr<View> swatches_;
  std::shared_ptr<TextField> fields_[4];
  ObserverId keyObserver_ = 0;
  ObserverId closeObserver_ = 0;
  bool answered_ = false;
  bool scripted_ = false;
};

}  // namespace appkit
