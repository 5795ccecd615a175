// The window layer as a backend sees it: the peers that stand for the
// platform's windows and the backend that makes them. A program's logic
// does not include this; only its entry, which picks the backend, does.
#pragma once

#include <memory>
#include <string>

#include "toolkit.h"

// ---------------------------------------------------------------- backend

class TControlPeer {
 public:
  virtual ~TControlPeer() = default;
  virtual void SetText(const std::string& text) = 0;
  virtual void SetBounds(const TRect& r) = 0;
  virtual void SetFocus() = 0;
  virtual bool Focused() const = 0;
};

class TListViewPeer : public virtual TControlPeer {
 public:
  virtual void InsertRow(int index) = 0;
  virtual void DeleteRow(int index) = 0;
  virtual void DeleteAllRows() = 0;
  virtual void RowChanged(int index) = 0;  // repaint
  virtual bool RowSelected(int index) const = 0;
  // Goes through TListView::CanChange for every row whose state changes.
  virtual void SelectRow(int index, bool selected) = 0;
  virtual void MakeRowVisible(int index, bool partialOK) = 0;
  virtual int ColumnWidth(int i) const = 0;
  virtual void SetColumnWidth(int i, int width) = 0;
  virtual void SetColumnCaption(int i, const std::string& text) = 0;
  virtual int ClientWidth() const = 0;
  virtual void HideHorzScrollBar() = 0;
};

class TCheckBoxPeer : public virtual TControlPeer {
 public:
  virtual bool Checked() const = 0;
  virtual void SetChecked(bool checked) = 0;
};

class TFormPeer : public virtual TControlPeer {
 public:
  virtual int ClientWidth() const = 0;
  virtual int ClientHeight() const = 0;
  virtual int WindowWidth() const = 0;
  virtual int WindowHeight() const = 0;
  virtual void SetMinWindowSize(int width, int height) = 0;
  // Pixels per inch the window is laid out for.
  virtual int Dpi() const = 0;
  virtual void Close() = 0;
  // A disabled window takes no input from the user.
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool Enabled() const = 0;
  virtual void BringToFront() = 0;
};

// One backend per program: it makes the peers, runs the loop and shows
// the error box.
class TBackend {
 public:
  virtual ~TBackend() = default;
  virtual void SetAppTitle(const std::string& title) = 0;
  // Makes the form's window and the windows of all its controls, in the
  // order they were made; the backend calls OnResize of each list view
  // once it has its first size.
  virtual void CreateWindows(TForm* form, const TCreateParams& params) = 0;
  // One maker per kind of control, called by the control (MakePeer).
  virtual std::unique_ptr<TControlPeer> MakeListView(TListView* list) = 0;
  virtual std::unique_ptr<TControlPeer> MakeButton(TButton* button) = 0;
  virtual std::unique_ptr<TControlPeer> MakeLabel(TLabel* label) = 0;
  virtual std::unique_ptr<TControlPeer> MakeCheckBox(TCheckBox* box) = 0;
  virtual void Run(TForm* mainForm) = 0;
  virtual void ShowErrorBox(const std::string& title, const std::string& text) = 0;
  // Whether the key is down as of the key messages taken in so far.
  virtual bool KeyHeld(int virtualKey) const = 0;
};

// The backend in use; set once by the program or the test before any form.
TBackend& Backend();
void SetBackend(TBackend* backend);
