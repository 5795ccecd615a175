/*
 * Starts, inspects and tears down an editor on the in-memory backend. Start builds backend,
 * application and form anew, and the reading methods then compare the form's list view with the
 * globals KeyMap, RowIndex and CaptureKey. Since those globals outlive a single test, both Start
 * and the destructor call ResetEditorState.
 */
#include "editor_fixture.h"

#include <algorithm>

namespace {
#ifdef _WIN32
const char kSeparator = '\\';
#else
const char kSeparator = '/';
#endif
}  // namespace

EditorTest::~EditorTest() {
  app.reset();
  Form1 = nullptr;
  backend.reset();
  ResetEditorState();
}

void EditorTest::Start() {
  // A test may call Start again, so an earlier run is taken down first, the application before the
  // backend it ran on.
  app.reset();
  backend.reset();
  ResetEditorState();
  // Set before the application starts, because start-up looks for its ini files in this folder.
  AppPath = dir.Path() + kSeparator;
  backend = std::make_unique<HeadlessBackend>();
  app = std::make_unique<TApplication>();
  app->Initialize();
  app->CreateForm(Form1);
  app->Run();
}

std::vector<std::vector<std::string>> EditorTest::Rows() const {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < Form1->ListView1->Count(); ++i) {
    TListItem* item = Form1->ListView1->Item(i);
    std::vector<std::string> row{item->Caption()};
    for (const auto& s : item->SubItems()) row.push_back(s);
    rows.push_back(row);
  }
  return rows;
}

int EditorTest::SelectedRow() const {
  // Stays -1 when no row is selected.
  int found = -1;
  for (int i = 0; i < Form1->ListView1->Count(); ++i)
    if (Form1->ListView1->Item(i)->Selected()) {
      EXPECT_EQ(found, -1) << "more than one selected row";
      found = i;
    }
  return found;
}

void EditorTest::ExpectConsistent() const {
  TListView* list = Form1->ListView1;
  const int n = list->Count();
  for (int k = 1; k <= 255; ++k) {
    // A captured key needs a row even while it maps to itself: after a first press of A,
    // KeyMap[65] is still 65.
    const bool wanted = KeyMap[k] != k || k == CaptureKey;
    const int at = RowIndex[k];
    if (!wanted) {
      EXPECT_EQ(at, -1) << "key " << k;
      continue;
    }
    // These two must be assertions, as the row number is used as an index right below.
    ASSERT_GE(at, 0) << "key " << k << " has no row";
    ASSERT_LT(at, n);
    EXPECT_EQ(list->Item(at)->Data, k);
    EXPECT_EQ(list->Item(at)->Caption(), KeyText(static_cast<uint8_t>(k)));
    ASSERT_EQ(list->Item(at)->SubItems().size(), 1u);
    EXPECT_EQ(list->Item(at)->SubItems()[0], k == CaptureKey ? PressKeyText : KeyText(KeyMap[k]));
  }
  int prompts = 0;
  // Key rows carry their code, 1 to 255, in Data, so 0 marks the prompt row.
  for (int i = 0; i < n; ++i) prompts += list->Item(i)->Data == 0;
  const int selected = SelectedRow();
  if (CaptureKey == 0) {
    EXPECT_EQ(prompts, 1);
    ASSERT_GT(n, 0);
    EXPECT_EQ(list->Item(n - 1)->Data, 0) << "the prompt row is last";
    EXPECT_EQ(list->Item(n - 1)->Caption(), PressKeyText);
    EXPECT_TRUE(list->Item(n - 1)->SubItems().empty());
    EXPECT_EQ(selected, n - 1);
  } else {
    EXPECT_EQ(prompts, 0);
    EXPECT_EQ(selected, RowIndex[CaptureKey]);
  }
}
