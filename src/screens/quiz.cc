/*
 * Runs the tutorial quiz from the command line: a first letter of q asks a question, anything else
 * is treated as an answer. Fixed texts come from kQuizLines, while q5 draws a random call and
 * converts it as if it had been typed. The number of the last question is kept in program.flags,
 * so that a bare "a" finds its answer. Questions q6 to q8 give way to the reverse help screen
 * until that has been shown in this run.
 */
#include <cmath>
#include <initializer_list>

#include "console/numeric_value.h"
#include "console/print_table.h"
#include "screens/conversion.h"
#include "screens/guide.h"

namespace varnolt {
namespace {

// The key is compared with the whole command line. Several rows may share a key, and they are
// printed in table order as the lines of one text.
struct QuizLine {
  std::string_view key;
  Start start;
  std::string_view text;
};

// Questions and answers, matched on the whole typed line. Texts longer than
// 66 characters do not fit after the zone advance and fall to column 1.
// clang-format off
constexpr QuizLine kQuizLines[] = {
  {"q1", Start::kZone2, "What would the neg. of beacon KRT sound like?"},
  {"q1", Start::kZone2, "(type KRT and press enter)"},
  {"a1", Start::kZone2, "Answer:  INA  with a long dash, DAID or 'tail'"},
  {"a1", Start::kZone2, "Enter '-' to hear it,  '+' to hear the pos. (Then enter 'q2')"},
  {"q2", Start::kZone2, "What does the negative of SA sound like?"},
  {"q2", Start::kZone2, "(enter SA,  then 'a' to check your answer)"},
  {"a2", Start::kZone2, "F  which starts IMMEDIATELY after a long dash.  '-' to hear it  (then 'q3')"},
  {"q3", Start::kZone2, "What does the neg. of DAR sound like? (enter DAR then 'a' to check your answer)"},
  {"a3", Start::kZone2, "either FNE with a long dash starting IMMEDIATELY after the E"},
  {"a3", Start::kZone2, "  or   FNA with an extra long dash on the A    '-', then 'q4')"},
  {"q4", Start::kZone2, "What does the neg. of PCW sound like? (enter PCW then 'a' to check your answer)"},
  {"a4", Start::kZone2, "   EEAIRE starting IMMEDIATELY after a long dash"},
  {"a4", Start::kZone2, "or NEAIRE with an extra long dash on the N, etc. ('-' then 'q5')"},
  {"a5", Start::kZone2, " No help this time!   '-' to hear it."},
  {"a5", Start::kZone2, "Try q5 several more times  (then go on to the harder q6)"},
  {"q6", Start::kHere,  "MORE DIFFICULT:  What could produce a neg. sounding like TEET with a DAID?"},
  {"a6", Start::kZone2, "(Did you enter  TEET=  ?)"},
  {"a6", Start::kZone2, "TOT   Or it could be TOE, EOT or EOE - try them all, then 'q7'"},
  {"q7", Start::kHere,  "Another 'backwards' one:   What could give a neg. sounding like VI with a DAID?"},
  {"a7", Start::kZone2, "Either  BK or HK or BD or HD  (try them out  - then 'q8')"},
  {"q8", Start::kHere,  "What could produce the neg. ' _ _ _ _ ___ _   _________________ '"},
  {"q8", Start::kHere,  "(You will need to combine characters using a  +  to describe that - see 'key')"},
  {"a8", Start::kZone2, "6A (or could be 5A)"},
  {"a8", Start::kZone2, "You needed to enter H+N= (or S+R=  etc.) to represent that."},
  {"a8", Start::kZone2, "If you got that, VERY WELL DONE!  If not, don't worry - I still get confused!"},
  {"a8", Start::kZone2, "'q9' - last one!"},
  {"q9", Start::kHere,  "LAST QUESTION!"},
  {"q9", Start::kHere,  "What Call Ident would sound exactly the same in neg. as it does in pos.?"},
  {"q9", Start::kHere,  "There are probably a few different answers."},
  {"a9", Start::kHere,  "All I can think of is  T  with very short gaps, or  R  with very short gaps."},
  {"a9", Start::kHere,  "You can represent these by entering TTTTTT or RRRRRR"},
};
// clang-format on

constexpr int kLetterRows = 26;
constexpr int kLetterAndDigitRows = 35;

// Prints the pieces side by side as one line starting in the second zone; kStay keeps the cursor
// in place between them, so no joined string is needed.
void printAtZone2(Console& console, std::initializer_list<std::string_view> pieces) {
  console.printItem("", Ending::kNextZone);
  for (std::string_view piece : pieces) console.printItem(piece, Ending::kStay);
  console.printItem("", Ending::kEndLine);
}

// Draws a call of one to four characters and converts it.
Next randomQuestion(Program& program) {
  Console& console = program.console;
  RunFlags& flags = program.flags;
  ++flags.q5Count;
  double r = 0;
  // This one number settles both the length and the choice of rows, so it is drawn again until it
  // lies from 0.18 to 0.77.
  do {
    r = console.nextRandom();
  } while (r < 0.18 || r > 0.77);
  const int rows = r > 0.75 ? kLetterAndDigitRows : kLetterRows;
  // 0.2 gives 1 character, 0.3 gives 2, 0.6 gives 3 and 0.76 gives 4. Rows beyond the letters need
  // r above 0.75, so they turn up only in calls of four.
  const int length = static_cast<int>(std::floor(r * 4 + 1));
  std::string call;
  for (int i = 0; i < length; ++i) {
    // Table rows count from 1, hence the added 1: a random 0.5 with 26 rows gives row 14.
    const int row = static_cast<int>(std::floor(console.nextRandom() * rows)) + 1;
    call += program.table.row(row).key;
  }
  if (flags.q5Count == 3) printAtZone2(console, {"'q5' will go on giving you new ones."});
  printAtZone2(console, {"What does the neg. of ", call, " sound like?"});
  if (flags.q5Count == 1) printAtZone2(console, {" I've entered ", call, " for you!"});
  // The conversion also fills program.conversion, so '-' and '+' then sound this call.
  return convertIdent(program, call);
}

bool isHeldBack(const std::string& line) { return line == "q6" || line == "q7" || line == "q8"; }

}  // namespace

// The command line must not be empty, because substr(1) throws on an empty string.
Next runQuiz(Program& program) {
  Console& console = program.console;
  std::string& line = program.commandLine;
  const bool question = line[0] == 'q';
  // After "q3" the stored text is "3", and a later "a" becomes "a3". The line is a reference, so
  // program.commandLine itself changes.
  if (question)
    program.flags.lastQuestion = line.substr(1);
  else if (line == "a")
    line += program.flags.lastQuestion;
  console.setColour(Colour::kLightCyan);
  if (question) console.clearScreen();

  if (line == "q5") return randomQuestion(program);
  if (isHeldBack(line) && !program.flags.reverseHelpSeen) return showReverseHelp(program);
  for (const QuizLine& quizLine : kQuizLines) {
    if (quizLine.key != line) continue;
    if (quizLine.start == Start::kZone2) console.printItem("", Ending::kNextZone);
    console.printItem(quizLine.text, Ending::kEndLine);
  }
  // "q10" matches no row above, so this message is all it prints.
  if (numericValue(std::string_view(line).substr(1)) > 9)
    console.printItem("(THAT'S ALL FOLKS!)", Ending::kEndLine);
  return Next::kPrompt;
}

}  // namespace varnolt
