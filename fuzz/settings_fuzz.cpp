// Settings text of any shape, read through every reader and written once.
//
// The input's tail picks an operation, its head is the file. The checks:
//  - FindKey, SettingsFile::ReadText/ReadNumber and ReadSettingsNumber agree
//    with a plain model of the reading rules built here, independently;
//  - ParseNumber agrees with a plain model of the number rule;
//  - after one WriteText or RemoveKey and Release, the file read back holds
//    exactly the old settings with that one change, and no other file is
//    left in the folder.
#include <fuzzer/FuzzedDataProvider.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ini_scan.h"
#include "settings_file.h"
#include "settings_read.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "settings_fuzz: %s\n", what);
    std::abort();
  }
}

// ------------------------------------------------------------ the model

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string Trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && Blank(s[a])) ++a;
  while (b > a && Blank(s[b - 1])) --b;
  return std::string(s.substr(a, b - a));
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

struct Setting {
  std::string section, key, value;  // names as spelt, value trimmed
};

// What a reader sees: the first section of each name, the first key of each
// name in it. Keyed by lower-case section and key.
using Model = std::map<std::pair<std::string, std::string>, Setting>;

Model Parse(std::string_view text) {
  Model model;
  std::map<std::string, int> seen;  // section -> times met
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::string section;
  bool live = false;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string line = Trim(text.substr(0, nl));
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      if (line.find(']') == std::string::npos) continue;
      section = Trim(std::string_view(line).substr(1, line.find(']') - 1));
      live = ++seen[Lower(section)] == 1;
      continue;
    }
    size_t eq = line.find('=');
    if (!live || eq == std::string::npos) continue;
    Setting s{section, Trim(std::string_view(line).substr(0, eq)),
              Trim(std::string_view(line).substr(eq + 1))};
    model.emplace(std::make_pair(Lower(s.section), Lower(s.key)), s);
  }
  return model;
}

std::string Unquoted(const std::string& v) {
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) return v.substr(1, v.size() - 2);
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
  std::string digits(r.substr(pre));
  if (digits.empty()) return false;
  const char* allowed = pre ? "0123456789abcdefABCDEF" : "0123456789";
  if (digits.find_first_not_of(allowed) != std::string::npos) return false;
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
  if (pre) {
    if (digits.size() > 8) return false;
    uint32_t u = static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
    *out = static_cast<int32_t>(neg ? 0u - u : u);
    return true;
  }
  if (digits.size() > 10) return false;
  long long v = std::strtoll(digits.c_str(), nullptr, 10);
  if (neg) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

// ------------------------------------------------------------ files

std::string g_dir;

std::string Folder() {
  if (g_dir.empty()) {
    // tmpfs where there is one: the writes sync, and syncing a disk per
    // input would slow the fuzzer to a crawl.
    char tmpl[64];
    std::snprintf(tmpl, sizeof tmpl, "%s/qv4-fuzz-XXXXXX", access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    Check(mkdtemp(tmpl) != nullptr, "no temp folder");
    g_dir = tmpl;
    std::atexit([] {
      unlink((g_dir + "/qv4.ini").c_str());
      rmdir(g_dir.c_str());
    });
  }
  return g_dir;
}

void Put(const std::string& path, std::string_view bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  Check(f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fclose(f) == 0,
        "cannot write the input file");
}

std::string Get(const std::string& path) {
  std::string s;
  FILE* f = std::fopen(path.c_str(), "rb");
  Check(f != nullptr, "file gone");
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

int EntriesIn(const std::string& dir) {
  int n = 0;
  DIR* d = opendir(dir.c_str());
  while (dirent* e = readdir(d))
    if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) ++n;
  closedir(d);
  return n;
}

bool HasNul(const std::string& s) { return s.find('\0') != std::string::npos; }

// ------------------------------------------------------------ checks

void CheckReads(const std::string& path, std::string_view text, const Model& model) {
  SettingsFile file(path);
  int checked = 0;
  for (const auto& [id, s] : model) {
    if (++checked > 64) break;
    ini::Line line;
    Check(ini::FindKey(text, s.section, s.key, &line), "FindKey misses a key");
    Check(line.begin <= line.end && line.end <= line.next && line.next <= text.size(), "line bounds");
    Check(line.value == s.value, "FindKey value");
    std::string unquoted = Unquoted(s.value);
    Check(file.ReadText(s.section, s.key, "\x01") == unquoted.substr(0, 2047), "ReadText value");
    int32_t want = INT32_MIN + 7;
    ModelNumber(unquoted, &want);
    Check(file.ReadNumber(s.section, s.key, INT32_MIN + 7) == want, "ReadNumber value");
    if (!HasNul(s.section) && !HasNul(s.key))
      Check(ReadSettingsNumber(path.c_str(), s.section.c_str(), s.key.c_str(), INT32_MIN + 7) == want,
            "ReadSettingsNumber value");
  }
  Check(file.ReadText("no such section \x02", "k", "\x01") == "\x01", "missing section");
  ini::SectionSpan span = ini::FindSection(text, model.empty() ? "x" : model.begin()->second.section);
  if (span.found)
    Check(span.header < span.body && span.body <= span.lastKeyNext && span.lastKeyNext <= span.end &&
              span.end <= text.size(),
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

  const std::string dir = Folder();
  const std::string path = dir + "/qv4.ini";
  Put(path, text);
  const Model before = Parse(text);
  CheckReads(path, text, before);

  // One change: to a present key, a new key of a present section, or a key
  // of a new section; written or removed.
  std::string section = "Sfz" + std::to_string(pick % 5), key = "Kfz" + std::to_string(pick % 7);
  if (!before.empty() && (mode & 3) != 0) {
    auto it = before.begin();
    std::advance(it, pick % before.size());
    section = it->second.section;
    if ((mode & 3) == 1) key = it->second.key;
  }
  const bool remove = mode & 4;
  std::string value = text.substr(std::min<size_t>(value_at, text.size()), value_len);

  Model expected = before;
  const auto id = std::make_pair(Lower(section), Lower(key));
  if (remove) {
    expected.erase(id);
  } else {
    std::string trimmed = Trim(std::string_view(value).substr(0, value.find_first_of("\r\n")));
    auto it = expected.find(id);
    if (it == expected.end()) expected.emplace(id, Setting{section, key, trimmed});
    else it->second.value = trimmed;
  }

  {
    SettingsFile file(path);
    if (remove) file.RemoveKey(section, key);
    else file.WriteText(section, key, value);
    file.Release();
  }
  const std::string after = Get(path);
  const Model now = Parse(after);
  Check(now.size() == expected.size(), "settings appeared or vanished");
  for (const auto& [id2, s] : expected) {
    auto it = now.find(id2);
    Check(it != now.end(), "a setting vanished");
    Check(it->second.value == s.value, "a setting changed");
  }
  if (remove && before.find(id) == before.end()) Check(after == text, "removing nothing changed the file");
  Check(EntriesIn(dir) == 1, "a temporary file was left behind");
  CheckReads(path, after, now);
  return 0;
}
