#include "veldrin/modem_config.h"

#include <algorithm>
#include <cstring>

namespace veldrin {
namespace {

// The capital of one byte: a to z, and the Nordic letters of code page 865.
char Capital(char byte) {
  switch (static_cast<unsigned char>(byte)) {
    case 0x91:  // æ -> Æ
      return '\x92';
    case 0x9B:  // ø -> Ø
      return '\x9D';
    case 0x86:  // å -> Å
      return '\x8F';
  }
  return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
}

}  // namespace

std::string UpperNordic(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Capital(c);
  return out;
}

std::string DoubleBackslashes(std::string_view text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '\\') out += '\\';
  }
  if (out.size() > DOUBLED_TEXT_LIMIT) out.resize(DOUBLED_TEXT_LIMIT);
  return out;
}

std::string CollapseBackslashes(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' && !out.empty() && out.back() == '\\') continue;
    out += c;
  }
  return out;
}

void BatchLineReader::Feed(std::string_view bytes) {
  // Ctrl-Z ends the text.
  const std::size_t stop = std::min(bytes.find('\x1A'), bytes.size());
  std::size_t at = 0;
  while (at < bytes.size() && !ended_) {
    if (afterCarriageReturn_) {
      afterCarriageReturn_ = false;
      if (bytes[at] == '\n') {
        ++at;
        continue;
      }
    }
    // The bytes up to the next CR or Ctrl-Z go into the line in one piece,
    // as far as the line has room.
    const std::size_t end = std::min(bytes.find('\r', at), stop);
    if (end > at) {
      lineOpen_ = true;
      const std::size_t taken = std::min(end - at, line_.size() - lineLength_);
      std::memcpy(line_.data() + lineLength_, bytes.data() + at, taken);
      lineLength_ += taken;
    }
    if (end == bytes.size()) return;
    if (bytes[end] == '\x1A') {
      Finish();
      ended_ = true;
      return;
    }
    EndLine();
    afterCarriageReturn_ = true;
    at = end + 1;
  }
}

void BatchLineReader::Finish() {
  if (ended_ || !lineOpen_) return;
  EndLine();
}

void BatchLineReader::EndLine() {
  sink_(std::string_view(line_.data(), lineLength_));
  lineLength_ = 0;
  lineOpen_ = false;
}

namespace {

// The value after `keyWord` in `line`, found in `upper`, the line in capitals.
template <std::size_t LIMIT>
void TakeValue(std::string_view line, std::string_view upper, std::string_view keyWord,
               FieldText<LIMIT>& field) {
  const std::size_t at = upper.find(keyWord);
  if (at == std::string_view::npos) return;
  // The one character after the key word is the separator, normally a space.
  const std::size_t from = at + keyWord.size() + 1;
  field.Assign(from < line.size() ? line.substr(from) : std::string_view());
}

}  // namespace

void ApplyBatchLine(ModemConfig& config, BatchSide side, std::string_view line) {
  const std::string upper = UpperNordic(line);
  if (side == BatchSide::ANSWER) {
    TakeValue(line, upper, "MODEMNAME", config.modemName);
    TakeValue(line, upper, "PREINIT", config.initString);
    TakeValue(line, upper, "DIAL", config.answerCommand);
    TakeValue(line, upper, "SPEED", config.speed);
    TakeValue(line, upper, "PORTADD", config.portAddress);
    TakeValue(line, upper, "PORTIRQ", config.portIrq);
  } else {
    TakeValue(line, upper, "DIAL", config.originateCommand);
    TakeValue(line, upper, "NUMBER", config.telephoneNumber);
  }
}

void ApplyBatchText(ModemConfig& config, BatchSide side, std::string_view bytes) {
  BatchLineReader reader([&](std::string_view line) { ApplyBatchLine(config, side, line); });
  reader.Feed(bytes);
  reader.Finish();
}

namespace {

void AppendNetInfo(std::string& out, const ModemConfig& config, BatchSide side) {
  out += "-M_P";
  out += config.portAddress.text();
  out += " -M_I";
  out += config.portIrq.text();
  out += " -M_B";
  out += config.speed.text();
  out += " -M_D";
  out += config.initString.text();
  out += "\\R\\2";
  if (side == BatchSide::ANSWER) {
    out += config.answerCommand.text();
  } else {
    out += config.originateCommand.text();
    out += config.telephoneNumber.text();
  }
  out += "\\R\\0\\2";
}

// One line of the file: its parts, then CR LF.
void AppendLine(std::string& out, std::string_view head, std::string_view value = {}) {
  out += head;
  out += value;
  out += "\r\n";
}

}  // namespace

std::string BuildNetInfo(const ModemConfig& config, BatchSide side) {
  std::string out;
  AppendNetInfo(out, config, side);
  return out;
}

std::string BuildBatchFile(const ModemConfig& config, BatchSide side) {
  const std::string& dial =
      side == BatchSide::ANSWER ? config.answerCommand.text() : config.originateCommand.text();
  // Built in one buffer: the 13 lines with their values stay under 1 KB.
  std::string out;
  out.reserve(1024);
  AppendLine(out, "@ECHO OFF");
  AppendLine(out, "REM Created by Tarvo Modem Setup Utility ", MAKERS_NOTICE);
  AppendLine(out, "REM ** PLEASE DO NOT EDIT THIS FILE **");
  AppendLine(out, "REM MODEMNAME ", config.modemName.text());
  AppendLine(out, "REM PREINIT ", config.initString.text());
  AppendLine(out, "REM DIAL ", dial);
  AppendLine(out, "REM NUMBER ", config.telephoneNumber.text());
  AppendLine(out, "REM SPEED ", config.speed.text());
  AppendLine(out, "REM PORTADD ", config.portAddress.text());
  AppendLine(out, "REM PORTIRQ ", config.portIrq.text());
  out += "SET NETINFO=";
  AppendNetInfo(out, config, side);
  out += "\r\n";
  AppendLine(out, "@CLS");
  AppendLine(out, "@BIN\\TARV.EXE");
  return out;
}

}  // namespace veldrin
