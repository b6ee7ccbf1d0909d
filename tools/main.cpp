// pak: list, extract, create, verify and resolve the game's .pak files.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "archive/oc_archive.h"
#include "platform/platform.h"
#include "tools/bulk_inflate.h"
#include "tools/commands.h"
#include "tools/deflaters.h"
#include "tools/spelling.h"

namespace {

using namespace paktool;

// The libraries say which fast paths this build takes.
std::string VersionText() {
  // The same text answers the early check in Run and is handed to CLI11's version flag, so both
  // ways of asking print identical lines.
  return std::string("pak 1.0.0\ninflate: ") + InflaterName() + "\n" + CompressionLibraries();
}

// Every command binds -q to the one bool that Run declares, so whichever command is chosen reads
// the value given on its own command line.
void AddQuiet(CLI::App& command, bool& quiet) {
  command.add_flag("-q,--quiet", quiet, "No progress bar and no informational messages (errors still show)");
  // Answered before parsing (see Run), so it works whatever else is given.
  command.add_flag("--version")->description("Show pak's version and the libraries it uses, and exit");
  command.footer(kExitCodeHelp);
}

// "--version" anywhere before "--" answers at once, as every command offers it.
bool AsksForVersion(int argc, char** argv) {
  // Starts at 1 to skip the program's own name. Stopping at "--" keeps a literal name such as "pak
  // cat -- --version" a positional argument rather than a request for the version.
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--") return false;
    if (argument == "--version") return true;
  }
  return false;
}

// The names an option can be given by, as typed.
std::vector<std::string> OptionSpellings(const CLI::App& command) {
  // Only the top level gets "--version" added here; each command already has it among its options
  // through AddQuiet. Duplicates do no harm, because the list is only searched and offered to
  // NearestSpelling.
  std::vector<std::string> spellings = {"--help"};
  if (command.get_parent() == nullptr) spellings.push_back("--version");
  for (const CLI::Option* option : command.get_options()) {
    // CLI11 keeps names without their dashes, so "-j,--jobs" yields "--jobs" and "-j" here,
    // spelled as the user types them.
    for (const std::string& name : option->get_lnames()) spellings.push_back("--" + name);
    for (const std::string& name : option->get_snames()) spellings.push_back("-" + name);
  }
  return spellings;
}

// "; did you mean 'list'?", or where to look when nothing is near.
std::string DidYouMean(const std::string& word, const std::vector<std::string>& candidates,
                       const std::string& command) {
  // When NearestSpelling offers nothing, the message points to the help of the level that failed:
  // "pak", or the chosen command.
  const std::optional<std::string> nearest = NearestSpelling(word, candidates);
  return nearest ? "; did you mean '" + *nearest + "'?" : "; run '" + command + " --help'";
}

// The one line for a command line that does not parse: an unknown command or
// option with the nearest spelling, else CLI11's own words.
std::string ParseFailure(const CLI::App& app, const CLI::ParseError& error, int argc, char** argv) {
  // Holds only the commands that were parsed. Because Run requires exactly one command, this is
  // either empty or has one entry. It is empty when parsing stopped before any command was
  // reached.
  const auto chosen = app.get_subcommands();
  const CLI::App& command = chosen.empty() ? app : *chosen.front();
  const std::string name = chosen.empty() ? "pak" : "pak " + command.get_name();
  if (chosen.empty()) {
    std::vector<std::string> commands;
    // The filter accepts every command, so this lists all defined commands rather than just the
    // parsed ones.
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
      commands.push_back(sub->get_name());
    }
    // The first word that does not begin with "-" is taken as the intended command. An empty
    // argument also counts as a word and is reported as an unknown command.
    for (int i = 1; i < argc; ++i) {
      const std::string argument = argv[i];
      if (argument.empty() || argument[0] != '-') {
        // A known command that was never reached: an option before it failed.
        if (std::find(commands.begin(), commands.end(), argument) != commands.end()) break;
        return "unknown command '" + argument + "'" + DidYouMean(argument, commands, "pak");
      }
    }
  }
  // Options before the command are the program's; after it, the command's.
  for (const CLI::App* level : {&app, &command}) {
    const std::string levelName = level == &app ? "pak" : name;
    const std::vector<std::string> spellings = OptionSpellings(*level);
    // remaining() holds the arguments this level did not consume. Plain words are skipped, and so
    // is a lone "-", which means stdin.
    for (const std::string& argument : level->remaining()) {
      if (argument.size() < 2 || argument[0] != '-') continue;
      // The "=value" part is cut off before comparing, so "--level=9" is looked up as "--level".
      const std::string option = argument.substr(0, argument.find('='));
      // Only possible at the top level when a command was chosen. For example, "pak --json verify
      // x" answers "the option '--json' goes after the command: pak verify --json ...".
      if (level != &command) {
        const std::vector<std::string> commandSpellings = OptionSpellings(command);
        if (std::find(commandSpellings.begin(), commandSpellings.end(), option) != commandSpellings.end()) {
          return "the option '" + option + "' goes after the command: " + name + " " + option + " ...";
        }
      }
      // Only the first unrecognised option is reported.
      return "unknown option '" + option + "' for '" + levelName + "'" + DidYouMean(option, spellings, levelName);
    }
  }
  // Reached for errors that are not about unknown words, such as a missing required PAK. CLI11's
  // own message is kept, and the help hint is added.
  return std::string(error.what()) + "; run '" + name + " --help'";
}

void AddJobs(CLI::App& command, unsigned& jobs) {
  command.add_option("-j,--jobs", jobs, "Worker threads (default: one per core when there are many entries)");
}

int Run(int argc, char** argv) {
  CLI::App app("Lists, extracts, creates and checks the game's .pak files, and resolves names as the game does.",
               "pak");
  // Exactly one command is required, so plain "pak" fails to parse.
  app.require_subcommand(1);
  // On Windows "/games/data.pak" is a path from the root of the drive, not an
  // option.
  app.allow_windows_style_options(false);
  // The early check below usually answers first. This setting also makes the top level accept the
  // flag and list it in its help.
  app.set_version_flag("--version", VersionText());
  app.footer(std::string(kExitCodeHelp) + "\nRun 'pak COMMAND --help' for the options of a command.");
  // Each command's callback, which CLI11 runs inside parse, stores its exit code in result. If
  // parsing throws first, the catch blocks return instead and result is never used.
  bool quiet = false;
  int result = kExitOk;

  // The option structs live in Run's frame and are captured by reference in the callbacks, so they
  // stay valid for the whole of parse.
  ListOptions list;
  CLI::App* listCommand = app.add_subcommand(
      "list",
      "Show a pak's header and its entries in index order: SIZE, PACKED (the stored stream's bytes, '-' for an "
      "entry stored as it is), OFFSET (where its data starts) and NAME. An entry whose data runs past the end of "
      "the file is listed and said on stderr (exit code 1).\n"
      "  pak list data.pak 'script/*'      entries matching a pattern\n"
      "  pak list data.pak --names -0 | xargs -0 ...\n"
      "  pak list - --json < data.pak      a pak from stdin");
  listCommand->add_option("PAK", list.pak, "The pak file; - reads it from stdin")->required();
  listCommand->add_option("PATTERN", list.patterns,
                          "List only entries matching one of these (* any characters, ? one, letters in either case, "
                          "'/' or '\\' as separator); one that matches nothing is an error");
  // Kept so that --names and --null can exclude it. Those two may be given together, and RunList
  // then separates names with NUL.
  CLI::Option* jsonOption =
      listCommand->add_flag("--json", list.json, "One JSON document on stdout, one line per entry");
  listCommand->add_flag("--names", list.names, "Entry names only, one per line")->excludes(jsonOption);
  listCommand->add_flag("-0,--null", list.nullSeparated, "Entry names only, each ended by a NUL byte (for xargs -0)")
      ->excludes(jsonOption);
  AddQuiet(*listCommand, quiet);
  listCommand->callback([&] { result = RunList(list, Console(quiet)); });

  ExtractOptions extract;
  CLI::App* extractCommand =
      app.add_subcommand("extract",
                         "Write entries as files below DIR, deciphered and inflated as the game reads them. "
                         "Without PATTERN every entry is written, with a manifest for 'create --manifest' "
                         "(DIR/.pak-manifest.json unless --manifest FILE). PATTERN: * any characters, ? one, "
                         "letters in either case, '/' or '\\' as separator.");
  extractCommand->add_option("PAK", extract.pak, "The pak file")->required();
  extractCommand->add_option("PATTERN", extract.patterns, "Extract only the entries matching one of these");
  extractCommand->add_option("-o,--output", extract.directory, "Directory to write into (default: the current one)");
  extractCommand->add_flag("--overwrite", extract.overwrite, "Replace files that exist");
  extractCommand->add_option("--manifest", extract.manifest, "Write the manifest to FILE");
  CLI::Option* noManifestOption = extractCommand->add_flag("--no-manifest", extract.noManifest, "Write no manifest");
  // Excludes every option that only matters when writing files. Whether exactly one PATTERN was
  // given is not checked here.
  extractCommand
      ->add_flag("-O,--to-stdout", extract.toStdout,
                 "Write the entry named by the one PATTERN (its whole name, letter case aside, as the game "
                 "compares names; the first such entry) to stdout")
      ->excludes(noManifestOption)
      ->excludes(extractCommand->get_option("--output"))
      ->excludes(extractCommand->get_option("--manifest"))
      ->excludes(extractCommand->get_option("--overwrite"));
  AddJobs(*extractCommand, extract.jobs);
  AddQuiet(*extractCommand, quiet);
  extractCommand->callback([&] { result = RunExtract(extract, Console(quiet)); });

  CreateOptions create;
  // Two flags feed one three-way setting in the callback. Their mutual exclusion means at most one
  // of them is set.
  bool pack = false;
  bool store = false;
  CLI::App* createCommand =
      app.add_subcommand("create",
                         "Make a pak from files and directories (named relative to -C DIR, '\\' between components, "
                         "sorted so that no entry hides another), or rebuild one from an extraction's manifest. "
                         "The pak is written beside OUT and renamed into place only when complete.");
  createCommand->add_option("OUT", create.output, "The pak to write; - writes it to stdout (never a file named -)")
      ->required();
  createCommand->add_option("PATH", create.paths, "Files and directories to pack (default with -C DIR: all of DIR)");
  // CLI::Range rejects values outside 0 to 4 during parsing, before RunCreate is called.
  createCommand->add_option("--format", create.version, "Pak version, 0 to 4")->check(CLI::Range(0, 4));
  createCommand->add_option("--key", create.keyText, "Key text of versions 2 to 4");
  createCommand->add_option("--size-key", create.sizeKey, "sizeKey of versions 2 to 4 (default 0)");
  CLI::Option* packOption = createCommand->add_flag("--pack", pack, "Pack every entry");
  createCommand->add_flag("--store", store, "Pack no entry (default: pack an entry when that makes it smaller)")
      ->excludes(packOption);
  createCommand->add_option("--level", create.level, "Compression level, 0 to 9 (default 6)")->check(CLI::Range(0, 9));
  createCommand->add_option(
      "--compressor", create.compressor,
      std::string("zlib or libdeflate (default: ") + CompressorName(DefaultCompression().compressor) + ")");
  createCommand->add_option("-C,--directory", create.directory,
                            "Directory the PATHs are relative to (with --manifest: where its files are)");
  CLI::Option* manifestOption =
      createCommand->add_option("--manifest", create.manifest, "Rebuild from a manifest written by extract");
  // --like excludes --manifest, and --patch-for excludes both. So at most one of the three
  // supplies the version, key text and sizeKey.
  CLI::Option* likeOption =
      createCommand->add_option("--like", create.like, "Take the pak version, key text and sizeKey from PAK")
          ->excludes(manifestOption);
  createCommand
      ->add_option("--patch-for", create.patchFor,
                   "Make a patch for the pak BASE: take its version, key text and sizeKey, and refuse an OUT name "
                   "that the game would try after BASE (it reads each name from the first pak that holds it)")
      ->excludes(manifestOption)
      ->excludes(likeOption);
  AddJobs(*createCommand, create.jobs);
  AddQuiet(*createCommand, quiet);
  createCommand->callback([&] {
    // Neither flag given selects Packing::Auto.
    create.packing = pack ? Packing::Pack : store ? Packing::Store : Packing::Auto;
    result = RunCreate(create, Console(quiet));
  });

  VerifyOptions verify;
  CLI::App* verifyCommand =
      app.add_subcommand("verify",
                         "Check header, index and entries of each pak; one line per problem on stdout, or one "
                         "JSON document with --json.\n"
                         "  pak verify data.pak 0patch.pak --json\n"
                         "  pak verify - < data.pak");
  verifyCommand->add_option("PAK", verify.paks, "Pak files; - reads one from stdin")->required();
  verifyCommand->add_flag("--json", verify.json,
                          "One JSON document on stdout: for each pak its problems and \"ok\", and \"ok\" for all");
  AddQuiet(*verifyCommand, quiet);
  verifyCommand->callback([&] { result = RunVerify(verify, Console(quiet)); });

  // cat and locate each get their own ResolveOptions, so one command's values never reach the
  // other.
  ResolveOptions cat;
  CLI::App* catCommand =
      app.add_subcommand("cat", "Write the bytes the game reads for NAME to stdout (loose file first, then the paks)");
  catCommand->add_option("NAME", cat.name, "Name as the game asks for it, e.g. script\\product.ini")->required();
  catCommand->add_option("-C,--directory", cat.directory, "The game's directory (default: the current one)");
  AddQuiet(*catCommand, quiet);
  catCommand->callback([&] { result = RunCat(cat, Console(quiet)); });

  ResolveOptions locate;
  CLI::App* locateCommand =
      app.add_subcommand("locate",
                         "Say where the game finds NAME, what it passed over on the way and which loose files and "
                         "pak entries the winner shadows. The game opens a loose file DIR\\NAME first; else it tries "
                         "the *.pak files of DIR in name order, letter case aside (so data.pak before patch.pak), and "
                         "in each pak the entries in index order, and takes the first entry whose name begins with "
                         "NAME, letter case aside (cg\\ev01.bmp is served by an entry cg\\ev01.bmp.old, a prefix "
                         "match, flagged). A pak that cannot be read, or whose first matching entry is damaged, is "
                         "passed over silently by the game; locate lists it. So a patch pak wins only when its file "
                         "name comes before the pak it patches: see 'pak create --patch-for'.");
  locateCommand->add_option("NAME", locate.name, "Name as the game asks for it")->required();
  locateCommand->add_option("-C,--directory", locate.directory, "The game's directory (default: the current one)");
  locateCommand->add_flag("--json", locate.json, "One JSON document on stdout");
  AddQuiet(*locateCommand, quiet);
  locateCommand->callback([&] { result = RunLocate(locate, Console(quiet)); });

  ServeOptions serve;
  CLI::App* serveCommand = app.add_subcommand(
      "serve",
      "Show DIR in the browser as the game sees it: every name it can open and where it comes from, each pak, "
      "previews and downloads. Read-only, on 127.0.0.1 only; the first line of stdout is the address with its "
      "token. Ctrl-C stops.");
  serveCommand->add_option("DIR", serve.directory, "The game's directory (default: the current one)");
  // Without --port, the value already in ServeOptions is used.
  serveCommand->add_option("--port", serve.port, "Port to listen on (default: a free one)")
      ->check(CLI::Range(1, 65535));
  serveCommand->add_flag("--open", serve.open, "Open the address in the system's browser");
  AddQuiet(*serveCommand, quiet);
  serveCommand->callback([&] { result = RunServe(serve, Console(quiet)); });

  FilesOptions files;
  CLI::App* filesCommand = app.add_subcommand(
      "files",
      "List every name the game can open in DIR (each loose file's and each pak entry's name), the source "
      "that serves it (loose file, or pak #index 'entry') and what it shadows, resolved as 'locate' resolves");
  filesCommand->add_option("PATTERN", files.patterns, "Only names matching one of these (* any characters, ? one)");
  filesCommand->add_option("-C,--directory", files.directory, "The game's directory (default: the current one)");
  filesCommand->add_flag("--json", files.json, "One JSON document on stdout");
  AddQuiet(*filesCommand, quiet);
  filesCommand->callback([&] { result = RunFiles(files, Console(quiet)); });

  // Answered before parsing, so "pak --version" works without the command that require_subcommand
  // would otherwise demand, and "pak list --version" works without PAK.
  if (AsksForVersion(argc, argv)) {
    WriteText(stdout, VersionText() + "\n");
    return kExitOk;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // An exit code of 0 means help was asked for. CLI11 formats it into string streams, and the
    // text is then written with the tool's own writer.
    if (error.get_exit_code() == 0) {
      // --help: CLI11 words it, the tool's writer writes it.
      std::ostringstream out;
      std::ostringstream err;
      app.exit(error, out, err);
      WriteText(stdout, out.str());
      WriteText(stderr, err.str());
      return kExitOk;
    }
    // Always a visible error, because the -q flag may not have been read by the time parsing
    // failed.
    Console(false).Error(ParseFailure(app, error, argc, argv));
    return kExitUnusable;
  } catch (const std::exception& error) {
    Console(false).Error(error.what());
    return kExitUnusable;
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  // The pointers point into these strings, so arguments must outlive Run. A nullptr is appended to
  // end the array as a C argv is ended.
  std::vector<std::string> arguments = platform::CommandLineArguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  // The tool never shows the archive's file-error dialog.
  OCArchive::quietReadFailures = true;
  // argc is taken from the platform's list rather than main's own argc, so that it matches the
  // pointers built above.
  return Run(static_cast<int>(arguments.size()), pointers.data());
}
