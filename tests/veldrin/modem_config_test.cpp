// The settings and their batch-file format: the three text transforms, how
// lines are read back, and the bytes written.
#include "veldrin/modem_config.h"

#include <gtest/gtest.h>

#include "tests/veldrin/test_config.h"

namespace veldrin {
namespace {

std::string Backslashes(std::size_t count) {
  return std::string(count, '\\');
}

TEST(Transforms, UpperNordic) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"atdt", "ATDT"},
      {"at&f&c1", "AT&F&C1"},
      {"\x91\x9B\x86", "\x92\x9D\x8F"},  // æøå -> ÆØÅ
      {"\x92\x9D\x8F", "\x92\x9D\x8F"},
      {"\x84\x94\x81\xE0", "\x84\x94\x81\xE0"},  // äöü and α have no capital here
      {"{|}~`@[\\]^", "{|}~`@[\\]^"},
      {std::string("a\0z", 3), std::string("A\0Z", 3)},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(UpperNordic(c.in), c.out) << c.in;

  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string upper = UpperNordic(all);
  ASSERT_EQ(upper.size(), all.size());
  int changed = 0;
  for (std::size_t i = 0; i < all.size(); ++i) changed += upper[i] != all[i];
  EXPECT_EQ(changed, 26 + 3);
}

TEST(Transforms, DoubleAndCollapseBackslashes) {
  struct Case {
    std::string typed;
    std::string doubled;
    std::string shown;  // CollapseBackslashes of the doubled text
  };
  const Case cases[] = {
      {"AT\\N", "AT\\\\N", "AT\\N"},
      {"\\", "\\\\", "\\"},
      {"\\\\", Backslashes(4), "\\"},  // two typed show as one
      {"A\\B\\\\C", "A\\\\B" + Backslashes(4) + "C", "A\\B\\C"},
      {"ATZ", "ATZ", "ATZ"},
      {"", "", ""},
      {Backslashes(16), Backslashes(32), "\\"},
      {Backslashes(200), Backslashes(255), "\\"},  // cut at 255
      {"X" + Backslashes(127), "X" + Backslashes(254), "X\\"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DoubleBackslashes(c.typed), c.doubled) << c.typed;
    EXPECT_EQ(CollapseBackslashes(c.doubled), c.shown) << c.typed;
  }
  EXPECT_EQ(CollapseBackslashes("\\R\\2"), "\\R\\2");
  EXPECT_EQ(CollapseBackslashes("A" + Backslashes(3) + "B" + Backslashes(2)), "A\\B\\");
}

TEST(ModemConfig, EveryAssignmentCutsToTheFieldsLimit) {
  ModemConfig config;
  const std::string text(300, '7');
  config.modemName.Assign(text);
  config.speed.Assign(text);
  config.portAddress.Assign(text);
  config.portIrq.Assign(text);
  config.initString.Assign(DoubleBackslashes(Backslashes(16)));
  EXPECT_EQ(config.modemName.text().size(), 30u);
  EXPECT_EQ(config.speed.text(), "77777");
  EXPECT_EQ(config.portAddress.text(), "7777");
  EXPECT_EQ(config.portIrq.text(), "77");
  EXPECT_EQ(config.initString.text(), Backslashes(30));
}

struct ReadCase {
  const char* name;
  BatchSide side;
  std::string bytes;
  ConfigValues expected;
};

const ReadCase READ_CASES[] = {
    {"any letter case, value keeps its case",
     BatchSide::ANSWER,
     "rem dial ata\r\n",
     {.answerCommand = "ata"}},
    {"nothing after the key word", BatchSide::ANSWER, "REM DIAL\r\n", {}},
    {"one character after the key word is skipped",
     BatchSide::ANSWER,
     "REM DIALATA\r\n",
     {.answerCommand = "TA"}},
    {"any separator", BatchSide::ANSWER, "REM DIAL=ATA\r\n", {.answerCommand = "ATA"}},
    {"trailing blanks and doubled backslashes stay",
     BatchSide::ANSWER,
     "REM PREINIT AT\\\\N  \r\n",
     {.initString = "AT\\\\N  "}},
    {"cut at the field's limit", BatchSide::ANSWER, "REM SPEED 123456\r\n", {.speed = "12345"}},
    {"key word anywhere in a line", BatchSide::ANSWER, "ECHO xPORTIRQ:7 \r\n", {.portIrq = "7 "}},
    {"two key words in one line",
     BatchSide::ANSWER,
     "REM SPEED 9600 PORTIRQ 5\r\n",
     {.speed = "9600 ", .portIrq = "5"}},
    {"the last line wins",
     BatchSide::ANSWER,
     "REM DIAL ATA\r\nREM DIAL ATS0=1\r\n",
     {.answerCommand = "ATS0=1"}},
    {"the answer file's six key words",
     BatchSide::ANSWER,
     "REM MODEMNAME M\r\nREM PREINIT I\r\nREM DIAL A\r\nREM NUMBER 1\r\nREM SPEED "
     "2400\r\nREM PORTADD 2F8\r\nREM PORTIRQ 3\r\n",
     {.modemName = "M",
      .speed = "2400",
      .portAddress = "2F8",
      .portIrq = "3",
      .initString = "I",
      .answerCommand = "A"}},
    {"the originate file gives only DIAL and NUMBER",
     BatchSide::ORIGINATE,
     "REM MODEMNAME M\r\nREM PREINIT I\r\nREM DIAL ATDT\r\nREM NUMBER 555\r\nREM SPEED 2400\r\n",
     {.originateCommand = "ATDT", .telephoneNumber = "555"}},
    {"CR alone ends a line",
     BatchSide::ANSWER,
     "REM DIAL A\rREM SPEED 1\r",
     {.speed = "1", .answerCommand = "A"}},
    {"an LF after a CR is skipped, not one more",
     BatchSide::ANSWER,
     "REM DIAL A\r\n\nREM SPEED 1\r\n",
     {.speed = "1", .answerCommand = "A"}},
    {"a lone LF stays in the line",
     BatchSide::ANSWER,
     "REM DIAL ATA\nREM SPEED 9600\r\n",
     {.speed = "9600", .answerCommand = "ATA\nREM SPEED 9600"}},
    {"the last line needs no line end",
     BatchSide::ANSWER,
     "REM DIAL ATA",
     {.answerCommand = "ATA"}},
    {"Ctrl-Z ends the file",
     BatchSide::ANSWER,
     "REM DIAL ATA\r\n\x1AREM SPEED 9600\r\n",
     {.answerCommand = "ATA"}},
    {"Ctrl-Z ends the line it is in",
     BatchSide::ANSWER,
     "REM DIAL ATA\x1AX\r\n",
     {.answerCommand = "ATA"}},
    {"a 255-character line is whole",
     BatchSide::ANSWER,
     std::string(247, 'x') + " DIAL AB\r\n",
     {.answerCommand = "AB"}},
    {"a longer line keeps 255 characters",
     BatchSide::ANSWER,
     std::string(248, 'x') + " DIAL AB\r\nREM SPEED 1\r\n",
     {.speed = "1", .answerCommand = "A"}},
    {"a key word past 255 characters is not seen",
     BatchSide::ANSWER,
     std::string(260, 'x') + "SPEED 9\r\nREM PORTIRQ 4\r\n",
     {.portIrq = "4"}},
    {"LF-only files are one long line",
     BatchSide::ANSWER,
     "REM PREINIT ATZ\nREM DIAL ATA\nREM SPEED 9600\n",
     {.speed = "9600\n",
      .initString = "ATZ\nREM DIAL ATA\nREM SPEED 960",  // cut at 30
      .answerCommand = "ATA\nREM SPEED 9600\n"}},
    {"empty file", BatchSide::ANSWER, "", {}},
};

TEST(ReadingRules, WholeFile) {
  for (const ReadCase& c : READ_CASES) {
    ModemConfig config;
    ApplyBatchText(config, c.side, c.bytes);
    EXPECT_EQ(ValuesOf(config), c.expected) << c.name;
  }
}

TEST(ReadingRules, SameResultWhenBytesArriveOneByOne) {
  for (const ReadCase& c : READ_CASES) {
    ModemConfig config;
    BatchLineReader reader([&](std::string_view line) { ApplyBatchLine(config, c.side, line); });
    for (char b : c.bytes) reader.Feed(std::string_view(&b, 1));
    reader.Finish();
    EXPECT_EQ(ValuesOf(config), c.expected) << c.name;
  }
}

TEST(ReadingRules, FieldsNotInTheFileKeepTheirValues) {
  ModemConfig config = ConfigOf(TypicalValues());
  ApplyBatchText(config, BatchSide::ORIGINATE, "REM NUMBER 123\r\n");
  ConfigValues expected = TypicalValues();
  expected.telephoneNumber = "123";
  EXPECT_EQ(ValuesOf(config), expected);
}

// Lines from a file are at most 255 bytes; a longer one handed over
// directly is read whole, in any letter case.
TEST(ReadingRules, ALongerLineGivenDirectlyIsReadWhole) {
  ModemConfig config;
  ApplyBatchLine(config, BatchSide::ANSWER, std::string(300, 'x') + " Dial ATDT");
  EXPECT_EQ(config.answerCommand.text(), "ATDT");
}

TEST(WrittenBytes, TheWorkedNetInfoExamples) {
  const ModemConfig config = ConfigOf(TypicalValues());
  EXPECT_EQ(BuildNetInfo(config, BatchSide::ANSWER),
            "-M_P3F8 -M_I4 -M_B9600 -M_DATZ\\R\\2ATA\\R\\0\\2");
  EXPECT_EQ(BuildNetInfo(config, BatchSide::ORIGINATE),
            "-M_P3F8 -M_I4 -M_B9600 -M_DATZ\\R\\2ATDT555\\R\\0\\2");
  EXPECT_EQ(BuildBatchFile(config, BatchSide::ANSWER),
            "@ECHO OFF\r\n"
            "REM Created by Tarvo Modem Setup Utility (Linux edition)\r\n"
            "REM ** PLEASE DO NOT EDIT THIS FILE **\r\n"
            "REM MODEMNAME STANDARD 14400 MODEM\r\n"
            "REM PREINIT ATZ\r\n"
            "REM DIAL ATA\r\n"
            "REM NUMBER 555\r\n"
            "REM SPEED 9600\r\n"
            "REM PORTADD 3F8\r\n"
            "REM PORTIRQ 4\r\n"
            "SET NETINFO=-M_P3F8 -M_I4 -M_B9600 -M_DATZ\\R\\2ATA\\R\\0\\2\r\n"
            "@CLS\r\n"
            "@BIN\\TARV.EXE\r\n");
  EXPECT_EQ(BuildBatchFile(config, BatchSide::ORIGINATE),
            "@ECHO OFF\r\n"
            "REM Created by Tarvo Modem Setup Utility (Linux edition)\r\n"
            "REM ** PLEASE DO NOT EDIT THIS FILE **\r\n"
            "REM MODEMNAME STANDARD 14400 MODEM\r\n"
            "REM PREINIT ATZ\r\n"
            "REM DIAL ATDT\r\n"
            "REM NUMBER 555\r\n"
            "REM SPEED 9600\r\n"
            "REM PORTADD 3F8\r\n"
            "REM PORTIRQ 4\r\n"
            "SET NETINFO=-M_P3F8 -M_I4 -M_B9600 -M_DATZ\\R\\2ATDT555\\R\\0\\2\r\n"
            "@CLS\r\n"
            "@BIN\\TARV.EXE\r\n");
}

TEST(WrittenBytes, EmptySettingsKeepTheirSeparators) {
  const std::string file = BuildBatchFile(ModemConfig(), BatchSide::ANSWER);
  EXPECT_NE(file.find("\r\nREM PORTIRQ \r\n"), std::string::npos);
  EXPECT_NE(file.find("\r\nREM MODEMNAME \r\n"), std::string::npos);
  EXPECT_NE(file.find("\r\nSET NETINFO=-M_P -M_I -M_B -M_D\\R\\2\\R\\0\\2\r\n"), std::string::npos);
}

TEST(WrittenBytes, OnlyTheCommandStringsCarryDoubledBackslashes) {
  ConfigValues values = TypicalValues();
  values.initString = DoubleBackslashes("AT\\N");
  values.telephoneNumber = "9\\W555";
  const ModemConfig config = ConfigOf(values);
  EXPECT_EQ(BuildNetInfo(config, BatchSide::ORIGINATE),
            "-M_P3F8 -M_I4 -M_B9600 -M_DAT\\\\N\\R\\2ATDT9\\W555\\R\\0\\2");
}

TEST(WrittenBytes, TheNoticeHoldsNoKeyWord) {
  ModemConfig config;
  ApplyBatchLine(config, BatchSide::ANSWER, UpperNordic(std::string(MAKERS_NOTICE)));
  ApplyBatchLine(config, BatchSide::ORIGINATE, UpperNordic(std::string(MAKERS_NOTICE)));
  EXPECT_EQ(ValuesOf(config), ConfigValues{});
}

TEST(RoundTrip, WrittenFilesReadBackTheSameSettings) {
  const ConfigValues samples[] = {
      TypicalValues(),
      {},
      {.modemName = "M\x9D\x8F"
                    "DEM",
       .speed = "19200",
       .portAddress = "2E8",
       .portIrq = "10",
       .initString = "AT&F" + Backslashes(4) + "N",
       .answerCommand = "ATS0=1",
       .originateCommand = "ATX3DT",
       .telephoneNumber = "0,555 12 34"},
      {.initString = Backslashes(30), .answerCommand = Backslashes(29)},
  };
  for (const ConfigValues& values : samples) {
    const ModemConfig written = ConfigOf(values);
    ModemConfig read;
    ApplyBatchText(read, BatchSide::ANSWER, BuildBatchFile(written, BatchSide::ANSWER));
    ApplyBatchText(read, BatchSide::ORIGINATE, BuildBatchFile(written, BatchSide::ORIGINATE));
    EXPECT_EQ(ValuesOf(read), values);
  }
}

TEST(RoundTrip, AKeyWordInsideAValueIsFoundAgainInTheNetInfoLine) {
  ConfigValues values = TypicalValues();
  values.initString = "ATDIAL";
  ModemConfig read;
  ApplyBatchText(read, BatchSide::ANSWER, BuildBatchFile(ConfigOf(values), BatchSide::ANSWER));
  // The NETINFO line comes last: its text after "DIAL" and one character.
  EXPECT_EQ(read.answerCommand.text(), "R\\2ATA\\R\\0\\2");
  EXPECT_EQ(read.initString.text(), "ATDIAL");
}

// Damaged files never break reading: every cut and every changed byte of a
// written file still reads, with every field within its limit.
TEST(RoundTrip, DamagedFilesStillRead) {
  const std::string file = BuildBatchFile(ConfigOf(TypicalValues()), BatchSide::ANSWER);
  auto check = [](const std::string& bytes) {
    ModemConfig config;
    ApplyBatchText(config, BatchSide::ANSWER, bytes);
    ApplyBatchText(config, BatchSide::ORIGINATE, bytes);
    EXPECT_LE(config.speed.text().size(), 5u);
    EXPECT_LE(config.portIrq.text().size(), 2u);
  };
  for (std::size_t cut = 0; cut <= file.size(); ++cut) check(file.substr(0, cut));
  for (std::size_t i = 0; i < file.size(); ++i) {
    for (char flip : {'\r', '\n', '\x1A', '\0', '\xFF'}) {
      std::string damaged = file;
      damaged[i] = flip;
      check(damaged);
    }
  }
}

}  // namespace
}  // namespace veldrin
