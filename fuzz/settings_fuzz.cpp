// Settings text of any shape, 8-bit or UTF-16, read through every reader and
// changed once, all in memory.
//
// The input's head picks an operation and the form of the file, the rest is
// the file. The checks:
//  - FindKey, SettingsText::Find with the editor's number rule and
//    ini::NumberInFile (the patch library's lookup) agree with a plain model
//    of the reading rules built here, independently;
//  - ParseNumber agrees with a plain model of the number rule;
//  - after one Write or Remove, the text put back together holds exactly
//    the old settings with that one change, in the file's own encoding.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ini_scan.h"
#include "settings_text.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "settings_fuzz: %s\n", what);
    std::abort();
  }
}

// ------------------------------------------------------------ the model

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// The model keeps views into the texts it was built from (they outlive it),
// so that building it allocates nothing but its nodes.
std::string_view Trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && Blank(s[a])) ++a;
  while (b > a && Blank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

unsigned char LowerByte(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + 32) : u;
}

// Names in the order of their lower-case bytes.
int CompareNames(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = LowerByte(a[i]), y = LowerByte(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

struct NameLess {
  bool operator()(std::string_view a, std::string_view b) const { return CompareNames(a, b) < 0; }
};

struct Setting {
  std::string_view section, key, value;  // names as spelt, value trimmed
};

// A setting's identity: section and key, compared without regard to case.
using Id = std::pair<std::string_view, std::string_view>;
struct IdLess {
  bool operator()(const Id& a, const Id& b) const {
    int c = CompareNames(a.first, b.first);
    return c != 0 ? c < 0 : CompareNames(a.second, b.second) < 0;
  }
};

Id IdOf(const Setting& s) { return Id(s.section, s.key); }
bool Before(const Setting& a, const Setting& b) { return IdLess()(IdOf(a), IdOf(b)); }

// What a reader sees: the first section of each name, the first key of each
// name in it. Sorted by identity, one setting each; a sorted vector rather
// than a tree, since the model is built twice a run.
using Model = std::vector<Setting>;

Model::iterator Place(Model& model, const Id& id) {
  return std::lower_bound(model.begin(), model.end(), id,
                          [](const Setting& s, const Id& i) { return IdLess()(IdOf(s), i); });
}
const Setting* Lookup(const Model& model, const Id& id) {
  auto it = Place(const_cast<Model&>(model), id);
  return it != model.end() && !IdLess()(id, IdOf(*it)) ? &*it : nullptr;
}

// Lines end at LF, CR LF or a lone CR.
Model Parse(std::string_view text, bool skip_bom) {
  Model model;
  std::map<std::string_view, int, NameLess> seen;  // section -> times met
  if (skip_bom && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::string_view section;
  bool live = false;
  while (!text.empty()) {
    size_t br = text.find_first_of("\r\n");
    std::string_view line = Trim(text.substr(0, br));
    size_t skip = br == std::string_view::npos   ? text.size()
                  : text.substr(br, 2) == "\r\n" ? br + 2
                                                 : br + 1;
    text.remove_prefix(skip);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      if (line.find(']') == std::string::npos) continue;
      section = Trim(line.substr(1, line.find(']') - 1));
      live = ++seen[section] == 1;
      continue;
    }
    size_t eq = line.find('=');
    if (!live || eq == std::string::npos) continue;
    Setting s{section, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))};
    model.push_back(s);
  }
  // The first of each identity wins.
  std::stable_sort(model.begin(), model.end(), Before);
  model.erase(std::unique(model.begin(), model.end(),
                          [](const Setting& a, const Setting& b) { return !Before(a, b); }),
              model.end());
  return model;
}

std::string_view Unquoted(std::string_view v) {
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
    return v.substr(1, v.size() - 2);
  return v;
}

bool ModelNumber(std::string_view s, int32_t* out) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  std::string_view r = s.substr(i);
  size_t pre = 0;
  if (r.size() >= 2 && r[0] == '0' && (r[1] == 'x' || r[1] == 'X')) pre = 2;
  else if (!r.empty() && (r[0] == '$' || r[0] == 'x' || r[0] == 'X')) pre = 1;
  std::string_view digits = r.substr(pre);
  if (digits.empty()) return false;
  const char* allowed = pre ? "0123456789abcdefABCDEF" : "0123456789";
  if (digits.find_first_not_of(allowed) != std::string::npos) return false;
  digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size() - 1));
  if (digits.size() > (pre ? 8 : 10)) return false;
  char buf[16];
  digits.copy(buf, digits.size());
  buf[digits.size()] = '\0';
  if (pre) {
    uint32_t u = static_cast<uint32_t>(std::strtoul(buf, nullptr, 16));
    *out = static_cast<int32_t>(neg ? 0u - u : u);
    return true;
  }
  long long v = std::strtoll(buf, nullptr, 10);
  if (neg) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

// ------------------------------------------------------------ forms

// The 8-bit text as UTF-16LE with its mark, each byte one character
// (Latin-1, the code page off Windows), so the same model holds for both.
std::string AsUtf16(std::string_view text) {
  std::string bytes = "\xFF\xFE";
  bytes.reserve(2 + 2 * text.size());
  for (char c : text) {
    bytes.push_back(c);
    bytes.push_back('\0');
  }
  return bytes;
}

// The inverse; false when the bytes are not such a file.
bool FromUtf16(std::string_view bytes, std::string* text) {
  if (bytes.size() % 2 || bytes.substr(0, 2) != "\xFF\xFE") return false;
  text->clear();
  text->reserve(bytes.size() / 2);
  for (size_t i = 2; i < bytes.size(); i += 2) {
    if (bytes[i + 1] != '\0') return false;
    text->push_back(bytes[i]);
  }
  return true;
}

bool HasNul(std::string_view s) { return s.find('\0') != std::string::npos; }

// ------------------------------------------------------------ checks

// `indexed` keys through the index, the first two of them also through the
// scanning readers, each of which walks the text from its start.
void CheckReads(std::string_view bytes, std::string_view text, const Model& model, size_t indexed) {
  SettingsText file{bytes};
  int scanned = 0;
  std::string value;
  for (const Setting& s : model) {
    if (indexed-- == 0) break;
    std::string_view unquoted = Unquoted(s.value);
    Check(file.Find(s.section, s.key, &value), "Find misses a key");
    Check(ini::Unquote(value) == unquoted, "Find value");
    int32_t want = INT32_MIN + 7, got = INT32_MIN + 7;
    ModelNumber(unquoted, &want);
    ini::NumberOfValue(value, &got);
    Check(got == want, "editor's number");
    if (++scanned > 2) continue;
    ini::Line line;
    Check(ini::FindKey(text, s.section, s.key, &line), "FindKey misses a key");
    Check(line.begin <= line.end && line.end <= line.next && line.next <= text.size(),
          "line bounds");
    Check(line.value == s.value, "FindKey value");
    if (!HasNul(s.section) && !HasNul(s.key))
      Check(ini::NumberInFile(bytes, std::string(s.section).c_str(), std::string(s.key).c_str(),
                              INT32_MIN + 7) == want,
            "patch library's number");
  }
  ini::SectionSpan span = ini::FindSection(text, model.empty() ? "x" : model.front().section);
  if (span.found)
    Check(span.header < span.body && span.body <= span.lastKeyNext &&
              span.lastKeyNext <= span.end && span.end <= text.size(),
          "section span bounds");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider fdp(data, size);
  const uint8_t mode = fdp.ConsumeIntegral<uint8_t>();
  const uint32_t pick = fdp.ConsumeIntegral<uint32_t>();
  const uint16_t value_at = fdp.ConsumeIntegral<uint16_t>();
  const uint16_t value_len = fdp.ConsumeIntegral<uint16_t>() % 2400;
  const std::string text = fdp.ConsumeRemainingBytesAsString();

  // The number rule on its own, over a slice of the input.
  int32_t got = 0, want = 0;
  std::string_view slice = std::string_view(text).substr(pick % (text.size() + 1), value_len % 24);
  bool ok = ini::ParseNumber(slice, &got);
  Check(ok == ModelNumber(slice, &want) && (!ok || got == want), "ParseNumber");

  // The file: 8-bit, or the same text as UTF-16.
  const bool utf16 = mode & 8;
  // Each form's mark stays out of the other form's text.
  if (!utf16 && text.substr(0, 2) == "\xFF\xFE") return 0;
  if (utf16 && text.substr(0, 3) == "\xEF\xBB\xBF") return 0;
  const std::string bytes = utf16 ? AsUtf16(text) : text;
  const Model before = Parse(text, !utf16);
  CheckReads(bytes, text, before, 8);

  // One change: to a present key, a new key of a present section, or a key
  // of a new section; written or removed.
  std::string section = "Sfz" + std::to_string(pick % 5), key = "Kfz" + std::to_string(pick % 7);
  if (!before.empty() && (mode & 3) != 0) {
    const Setting& s = before[pick % before.size()];
    section = s.section;
    if ((mode & 3) == 1) key = s.key;
  }
  const bool remove = mode & 4;
  const std::string value = text.substr(std::min<size_t>(value_at, text.size()), value_len);

  Model expected = before;
  const Id id(section, key);
  if (remove) {
    if (Lookup(expected, id)) expected.erase(Place(expected, id));
  } else {
    std::string_view trimmed = Trim(std::string_view(value).substr(0, value.find_first_of("\r\n")));
    if (const Setting* s = Lookup(expected, id)) const_cast<Setting*>(s)->value = trimmed;
    else expected.insert(Place(expected, id), Setting{section, key, trimmed});
  }

  SettingsText file{bytes};
  // A key the input lacks reads as missing (the input may hold any name).
  std::string value_read;
  Check(file.Find("no such section \x02", "k", &value_read) ==
            (Lookup(before, {"no such section \x02", "k"}) != nullptr),
        "missing section");
  if (remove) file.Remove(section, key);
  else file.Write(section, key, value.substr(0, value.find_first_of("\r\n")));
  const std::string out = file.Bytes();
  std::string after = out;
  if (utf16) Check(FromUtf16(out, &after), "a UTF-16 file came out in another form");
  const Model now = Parse(after, !utf16);
  Check(now.size() == expected.size(), "settings appeared or vanished");
  for (const Setting& s : expected) {
    const Setting* it = Lookup(now, IdOf(s));
    Check(it != nullptr, "a setting vanished");
    Check(it->value == s.value, "a setting changed");
  }
  if (remove && !Lookup(before, id)) Check(out == bytes, "removing nothing changed the file");
  // Read back: the changed key and a few others.
  Model sample;
  const Setting* changed = Lookup(now, id);
  if (changed) sample.push_back(*changed);
  for (auto it = now.begin(); it != now.end() && sample.size() < 4; ++it)
    if (&*it != changed) sample.push_back(*it);
  std::sort(sample.begin(), sample.end(), Before);
  CheckReads(out, after, sample, 4);
  return 0;
}
