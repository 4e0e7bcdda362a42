/*
 * Holds the help text of every frostwick-cli verb in one constant table and prints it. printHelp
 * lists the verbs with their summaries, the port forms, the exit statuses and an example.
 * printVerbHelp prints one verb's usage and text, then the export options for export and convert,
 * then the logging options and port forms for verbs that take a port, and last its examples.
 * asksForHelp tells whether a command line asks for help, and verbHelps and verbExamples hand the
 * table and a verb's example lines to other code. Everything is constant text; no state is kept
 * between calls.
 */
#include "cli/cli_help.h"

#include <ostream>

namespace fw::cli {

namespace {

// The options shared by export and convert: printVerbHelp appends this after their own entry text,
// so these options are not repeated in those entries. A hex escape takes every hex digit after it,
// so the literal is split after each escape to keep the following C out of it. The text ends with
// a newline, which gives the blank line before the example.
constexpr std::string_view ExportOptions =
    "  --unit c|f|raw      temperatures in Celsius, Fahrenheit or the logger's raw counts\n"
    "  --units             write the unit (\xC2\xB0"
    "C, \xC2\xB0"
    "F) behind every reading\n"
    "  --time absolute|relative|offset|logger|utc|local\n"
    "                      reading times as dates, as time since the mission start, or as\n"
    "                      the number of the sample; dates on the logger's clock\n"
    "                      (as absolute), or in ISO 8601 in UTC (2026-10-25T01:30:00Z)\n"
    "                      or in this computer's zone with their offset\n"
    "                      (2026-10-25T02:30:00+01:00), from the clock's offset\n"
    "                      recorded at the download\n"
    "  --format PATTERN    the date format of absolute times, e.g. \"dd/mm/yyyy hh:nn:ss\"\n"
    "  --histogram         add the histogram of the readings\n"
    "  --calibrated        calibrated values where the logger holds a calibration\n"
    "The options start from the desktop program's settings\n"
    "(~/.config/frostwick/frostwick.ini); the flags given override them.\n";

// Appended to the help of every verb whose entry says it takes a port, before the port forms. It
// tells the reader that --verbose and --trace write only to standard error, so standard output
// stays the same with or without them.
constexpr std::string_view LogOptions =
    "  --verbose           the reader's status lines (and the ports opened) on the standard\n"
    "                      error\n"
    "  --trace             every exchange with the adapter on the standard error, one line\n"
    "                      each way: milliseconds since the start, \"sent\" or \"recv\", what\n"
    "                      (reset, bit, byte, block, triplet, speed) and the bytes in hex\n"
    "The standard output is the same with or without them.\n";

// The verbs in the order printHelp lists them and verbHelps returns them. Each entry gives, in
// order: the name, the one-line summary, the synopsis that follows "usage: frostwick-cli NAME",
// and the text. Then come whether the verb takes --port, its examples (one command per line), its
// flags in --flag=VALUE form and the patterns of its plain arguments. Each text ends with a
// newline, so printVerbHelp's '\n' before "Example:" leaves a blank line. Names must stay shorter
// than 12 characters for printHelp's column.
constexpr VerbHelp Help[] = {
    {"info", "identify the logger in a results file and show its mission status", "FILE [--json]",
     "Identifies the logger a results file (.sav) was downloaded from and prints the decoded\n"
     "mission status and the details text.\n"
     "\n"
     "  FILE                a results file\n"
     "  --json              the same as one JSON object\n",
     false, "frostwick-cli info mission.sav\n", "--json", "*.sav"},
    {"export", "the readings of a results file as text, a spreadsheet or a document",
     "FILE [-o OUT.csv|OUT.xlsx|OUT.odt] [--as csv|xlsx|odt] [--iso]\n"
     "                         [--shape all|daily|extremes] [--template FILE.html]\n"
     "                         [--unit c|f|raw] [--units]\n"
     "                         [--time absolute|relative|offset|logger|utc|local] [--tz ZONE]\n"
     "                         [--format PATTERN] [--histogram] [--calibrated]",
     "Writes the readings of a results file as text: the same text as the desktop program's\n"
     "Export button; or, for an output ending in .xlsx or .odt, as a spreadsheet workbook\n"
     "(details, readings, a chart with the alarm limits) or a word-processor document\n"
     "(readings at or beyond the limits in bold).\n"
     "\n"
     "  FILE                a results file (.sav)\n"
     "  -o OUT              write to OUT instead of the standard output\n"
     "  --as csv|xlsx|odt   the kind to write, whatever OUT's extension (csv by default)\n"
     "  --iso               text with ISO 8601 times (2026-12-01T08:30:00), a header row\n"
     "                      time,temperature_c[,humidity_rh] and no title line\n"
     "  --shape all|daily|extremes\n"
     "                      the workbook's readings: every reading, each day's minimum and\n"
     "                      maximum, or those followed by the readings beyond the limits\n"
     "  --template FILE.html\n"
     "                      the document's layout: HTML with {{heading}}, {{readings}} and\n"
     "                      {{histogram}} where those parts go\n"
     "  --tz ZONE           local times in ZONE of the time zone database (Europe/Berlin)\n"
     "                      rather than this computer's\n",
     false, "frostwick-cli export mission.sav --unit f --time relative\n",
     "-o=FILE --as=csv|xlsx|odt --iso --shape=all|daily|extremes --template=*.html --unit=c|f|raw "
     "--units --time=absolute|relative|offset|logger|utc|local --tz=ZONE --format=PATTERN "
     "--histogram --calibrated",
     "*.sav"},
    {"daily", "each day's minimum and maximum of a results file", "FILE [--extremes] [--json]",
     "Prints one line per day with readings: the date, the lowest and highest temperature\n"
     "and, for loggers with humidity, the lowest and highest humidity (tab-separated).\n"
     "\n"
     "  FILE                a results file (.sav)\n"
     "  --extremes          after each day, its readings beyond the mission's alarm limits\n"
     "  --json              a list of days: date, min_c and max_c (numbers in \xC2\xB0"
     "C), min_rh "
     "and\n"
     "                      max_rh where there is humidity; with --extremes, each day's\n"
     "                      readings beyond the limits (time, value_c)\n",
     false, "frostwick-cli daily mission.sav --extremes\n", "--extremes --json", "*.sav"},
    {"convert", "each results file (or every one in a folder) to a .csv beside it",
     "PATH... [--unit c|f|raw] [--units] [--time absolute|relative|offset|logger|utc|local]\n"
     "                         [--format PATTERN] [--histogram] [--calibrated]",
     "Writes the text export of each results file named, and of every results file in each\n"
     "folder named, to a file beside it with .csv for .sav, and prints the names written.\n"
     "\n"
     "  PATH...             results files and folders; after \"--\" every argument is a path\n",
     false, "frostwick-cli convert .\n",
     "--unit=c|f|raw --units --time=absolute|relative|offset|logger|utc|local --format=PATTERN "
     "--histogram "
     "--calibrated",
     "FILE"},
    {"scan", "every logger on a 1-Wire network", "--port PORT [--json] [--verbose] [--trace]",
     "Lists every temperature logger on the 1-Wire network at PORT: registration number,\n"
     "model and whether its mission is running.\n"
     "\n"
     "  --port PORT         the adapter or simulated network (below)\n"
     "  --json              the list as JSON\n",
     true, "frostwick-cli scan --port sim\n", "--port=PORT --json --verbose --trace", ""},
    {"download", "download a logger's mission into a results file",
     "--port PORT [--device REGISTRATION] -o FILE.sav [--db ADDRESS] [--speed SPEED] [--json]\n"
     "                         [--verbose] [--trace]",
     "Downloads the mission of one logger into a results file, without stopping it.\n"
     "\n"
     "  --port PORT         the adapter or simulated network (below)\n"
     "  --device REGISTRATION\n"
     "                      the logger's registration number as scan prints it, addressed\n"
     "                      at once without a search; without it the first logger found\n"
     "  -o FILE.sav         the results file to write (required)\n"
     "  --db ADDRESS        also register the file and its readings in the results database\n"
     "                      (see db --help); exit 4, the file kept, when that fails\n"
     "  --speed SPEED       standard, overdrive or auto (overdrive when every device on the\n"
     "                      network takes it, with --device when the logger takes it; the\n"
     "                      default)\n"
     "  --json              bus_time_ms, pages_read, bytes, retries, speed and wall_ms as JSON\n"
     "                      (bus time and bytes: the whole command on the 1-Wire bus, every\n"
     "                      reset, ROM command, search and time slot; pages_read: every page\n"
     "                      that came over the bus, retries: those read again after a bad\n"
     "                      CRC)\n",
     true, "frostwick-cli download --port sim -o mission.sav\n",
     "--port=PORT --device=REGISTRATION -o=*.sav --db=ADDRESS --speed=standard|overdrive|auto "
     "--json --verbose --trace",
     ""},
    {"stop", "stop a logger's mission", "--port PORT [--device REGISTRATION] [--verbose] [--trace]",
     "Stops the running mission of one logger; its readings stay in the logger.\n"
     "\n"
     "  --port PORT         the adapter or simulated network (below)\n"
     "  --device REGISTRATION\n"
     "                      the logger's registration number as scan prints it; without it\n"
     "                      the first logger found\n",
     true, "frostwick-cli stop --port sim\n", "--port=PORT --device=REGISTRATION --verbose --trace",
     ""},
    {"program", "send a logger out on a new mission",
     "--port PORT [--device REGISTRATION] [--rate N] [--unit minute|second]\n"
     "                         [--resolution 8|11] [--delay MINUTES | --start-at YYYY-MM-DDTHH:MM "
     "|\n"
     "                         --start-on-alarm MINUTES] [--rollover | --no-rollover] [--low C]\n"
     "                         [--high C] [--preset food|vaccine|freezer] [--desc TEXT]...\n"
     "                         [--reason TEXT] [--verbose] [--trace]",
     "Clears a logger and starts a new mission on it, as the desktop program's Start button\n"
     "does: the clock set to this computer's, both temperature alarms on. Afterwards the\n"
     "logger's registers are read back; success is reported only when they hold what was\n"
     "written.\n"
     "\n"
     "  --port PORT         the adapter or simulated network (below)\n"
     "  --device REGISTRATION\n"
     "                      the logger's registration number as scan prints it; without it\n"
     "                      the first logger found\n"
     "  --rate N            sample interval (DS1921: 1-255 minutes; DS1922/DS1923: 1-16383)\n"
     "  --unit minute|second\n"
     "                      the unit of --rate (seconds on a DS1922/DS1923 only)\n"
     "  --resolution 8|11   temperature bits (11 on a DS1922/DS1923 only)\n"
     "  --delay MINUTES     start after MINUTES (DS1921: up to 65535)\n"
     "  --start-at YYYY-MM-DDTHH:MM\n"
     "                      start at that local time (at once when it has passed)\n"
     "  --start-on-alarm MINUTES\n"
     "                      after MINUTES, start at the first temperature alarm\n"
     "                      (DS1922/DS1923 only)\n"
     "  --rollover, --no-rollover\n"
     "                      when the log is full, overwrite the oldest readings, or stop\n"
     "  --low C, --high C   alarm limits in \xC2\xB0"
     "C, within the model's range\n"
     "  --preset food|vaccine|freezer\n"
     "                      limits 0 to 5, 2 to 8 or -40 to -10 \xC2\xB0"
     "C (kept to the\n"
     "                      model's range); --low and --high override them\n"
     "  --desc TEXT         the next description slot of the memory structure (once per\n"
     "                      slot, cut to the slot's size); without --desc the descriptions\n"
     "                      in the logger stay\n"
     "  --reason TEXT       why, for the audit trail (which records the old and new limits);\n"
     "                      required when the settings say [Evidence] AskReason=1\n"
     "Settings not given are those the desktop program's Settings tab starts with: rate,\n"
     "unit, resolution and rollover from its settings file\n"
     "(~/.config/frostwick/frostwick.ini; 5 minutes, 11 bit and rollover without it),\n"
     "the Vaccine Fridge limits (2 to 8 \xC2\xB0"
     "C), no delay.\n"
     "A setting the logger cannot take is refused before anything is written (exit 1).\n",
     true, "frostwick-cli program --port sim --rate 10 --preset vaccine --desc \"Fridge 3\"\n",
     "--port=PORT --device=REGISTRATION --rate=N --unit=minute|second --resolution=8|11 "
     "--delay=MINUTES --start-at=TIME --start-on-alarm=MINUTES --rollover --no-rollover --low=C "
     "--high=C --preset=food|vaccine|freezer --desc=TEXT --reason=TEXT --verbose --trace",
     ""},
    {"restart", "restart a logger with the mission it has",
     "--port PORT [--device REGISTRATION] [--verbose] [--trace]",
     "Clears a logger and starts its own mission again (sample rate, resolution, limits and\n"
     "rollover as the logger holds them, no delay, the clock set to this computer's); its\n"
     "descriptions stay. Its readings are lost: download them first.\n"
     "\n"
     "  --port PORT         the adapter or simulated network (below)\n"
     "  --device REGISTRATION\n"
     "                      the logger's registration number as scan prints it; without it\n"
     "                      the first logger found\n",
     true, "frostwick-cli restart --port sim\n",
     "--port=PORT --device=REGISTRATION --verbose --trace", ""},
    {"set-offset", "store a temperature offset in a logger",
     "--port PORT [--device REGISTRATION] --offset C [--reason TEXT] [--verbose] [--trace]",
     "Stores a fixed temperature offset in the logger's user memory (page 14), which the\n"
     "desktop program adds to every reading of the logger; it replaces a calibration table\n"
     "stored there.\n"
     "\n"
     "  --port PORT         the adapter or simulated network (below)\n"
     "  --device REGISTRATION\n"
     "                      the logger's registration number as scan prints it; without it\n"
     "                      the first logger found\n"
     "  --offset C          the offset in \xC2\xB0"
     "C, -2.0 to 2.0, in steps of 0.1\n"
     "  --reason TEXT       why, for the audit trail (which records the old and new offset);\n"
     "                      required when the settings say [Evidence] AskReason=1\n",
     true, "frostwick-cli set-offset --port sim --offset 0.3\n",
     "--port=PORT --device=REGISTRATION --offset=C --reason=TEXT --verbose --trace", ""},
    {"stats", "minimum, maximum, average, MKT, RI and ice days of a results file",
     "FILE [--from TIME] [--to TIME] [--unit c|f] [--product 0-5] [--json]",
     "The statistics of the readings, as the statistics panel computes them: count, minimum,\n"
     "maximum, average, mean kinetic temperature, refrigeration index and ice days.\n"
     "\n"
     "  FILE                a results file (.sav)\n"
     "  --from TIME, --to TIME\n"
     "                      only the readings from/to TIME (both included), written as\n"
     "                      \"dd/mm/yyyy hh:nn:ss\"; without them every reading\n"
     "  --unit c|f          minimum, maximum and average in Celsius or Fahrenheit; MKT is in\n"
     "                      \xC2\xB0"
     "C and RI and ice days are the same in both\n"
     "  --product 0-5       the refrigeration index's product type: 0 carcase, 1 boxed trim,\n"
     "                      2 primal (lean), 3 primal (fat), 4 offal, 5 separated meat\n"
     "  --json              one JSON object: count, min, max, mean, mkt, ri, ice_days, from,\n"
     "                      to, skipped (numbers unrounded)\n"
     "A temperature that is not a number is skipped and counted (\"skipped\").\n",
     false, "frostwick-cli stats mission.sav --json\n",
     "--from=TIME --to=TIME --unit=c|f --product=0|1|2|3|4|5 --json", "*.sav"},
    {"graph", "the log graph of a results file as PNG, SVG or PDF",
     "FILE -o OUT.png|OUT.svg|OUT.pdf [--width W] [--height H] [--low C] [--high C]\n"
     "                         [--haccp storage|cooling] [--unit c|f]",
     "Draws the Log tab's graph of a results file into a file, with no display needed:\n"
     "readings coloured against the limits, the limit bands and lines, humidity on the right\n"
     "axis for loggers that log it.\n"
     "\n"
     "  FILE                a results file (.sav)\n"
     "  -o OUT              the file to write; .png, .svg or .pdf says the format\n"
     "  --width W, --height H\n"
     "                      the size in pixels (default 1366 x 768)\n"
     "  --low C, --high C   limits in \xC2\xB0"
     "C instead of the logger's alarm thresholds; the\n"
     "                      readings are coloured against them\n"
     "  --haccp storage|cooling\n"
     "                      the colours of a HACCP test over the readings\n"
     "  --unit c|f          Celsius or Fahrenheit\n",
     false, "frostwick-cli graph mission.sav -o mission.png\n",
     "-o=FILE --width=W --height=H --low=C --high=C --haccp=storage|cooling --unit=c|f", "*.sav"},
    {"haccp", "each reading's colour after a HACCP storage or cooling test",
     "FILE --test storage|cooling [--unit c|f] [--json]",
     "Runs a HACCP test over the readings of a results file and prints each reading with its\n"
     "colour: low, normal or high by the alarm limits, then the test's colours over them\n"
     "(storage: fail from 5 to 60 \xC2\xB0"
     "C; cooling: blue when cold or hot, fail where a\n"
     "cooling stage took too long).\n"
     "\n"
     "  FILE                a results file (.sav)\n"
     "  --test storage|cooling\n"
     "                      the test to run (required)\n"
     "  --unit c|f          the unit of the values printed\n"
     "  --json              a JSON array, one {\"time\", \"value\", \"colour\"} per reading\n",
     false, "frostwick-cli haccp mission.sav --test cooling --json\n",
     "--test=storage|cooling --unit=c|f --json", "*.sav"},
    {"excursions", "the verdict: excursions and single-event and cumulative alarm rules",
     "FILE [--preset vaccine|freezer|who-shipping | --config FILE.ini] [--low C] [--high C]\n"
     "                         [--rule single|cumulative:high|low:C:MINUTES]... [--from T --to T]\n"
     "                         [--mkt-energy KJ] [--json]",
     "Answers \"did it stay in range?\": the verdict (pass, or alarm when any rule triggered),\n"
     "minimum and maximum with the time each first occurred, mean, MKT, the time in range,\n"
     "above and below, every excursion (start, end, duration, peak) and each rule's result.\n"
     "\n"
     "How it is counted:\n"
     "- Each reading stands for one sample interval; above a limit means greater than it,\n"
     "  below means less: a reading exactly at a limit is in range.\n"
     "- An excursion is a run of consecutive readings beyond the high (or low) limit, from\n"
     "  its first to its last reading; its duration is its readings times the interval; its\n"
     "  peak is the first reading with its highest (lowest) value.\n"
     "- single:SIDE:C:MINUTES triggers when one run beyond C lasts MINUTES or longer, at the\n"
     "  reading where the run reaches it.\n"
     "- cumulative:SIDE:C:MINUTES triggers when all readings beyond C add up to MINUTES or\n"
     "  more, at the reading that completes the total; every reading counts once and the\n"
     "  time between runs counts nothing.\n"
     "\n"
     "  FILE                a results file (.sav)\n"
     "  --preset NAME       vaccine: 2 to 8 \xC2\xB0"
     "C, above 8 for 60 min, below 2 for 15 min;\n"
     "                      freezer: -50 to -15 \xC2\xB0"
     "C, above -15 for 60 min;\n"
     "                      who-shipping: 2 to 8 \xC2\xB0"
     "C, above 45 for 60 min, below -0.5 for\n"
     "                      60 min, cumulative above 30 for 10 h and above 10 for 20 h\n"
     "  --config FILE.ini   a profile file: [Profile] with Name, Low, High and Rules (rules\n"
     "                      separated by spaces or commas)\n"
     "                      without either: the logger's own alarm limits, any reading\n"
     "                      beyond them alarming\n"
     "  --low C, --high C   the range in \xC2\xB0"
     "C instead of the profile's\n"
     "  --rule RULE         one more rule (repeatable); rules are reported in the order of\n"
     "                      the profile, then of the --rule options\n"
     "  --from T, --to T    only the readings from/to T (both included), T written as\n"
     "                      yyyy-mm-ddThh:nn:ss\n"
     "  --mkt-energy KJ     the MKT's activation energy in kJ/mol (default 83.14472)\n"
     "  --json              one JSON object: profile, low, high, interval_s, verdict, summary,\n"
     "                      excursions, alarms (times in ISO 8601)\n"
     "Exit status 0 whatever the verdict, 1 for a bad option or rule, 2 for an unreadable\n"
     "file.\n",
     false,
     "frostwick-cli excursions mission.sav --preset vaccine\n"
     "frostwick-cli excursions mission.sav --rule cumulative:high:30:600 --json\n",
     "--preset=vaccine|freezer|who-shipping --config=*.ini --low=C --high=C --rule=RULE "
     "--from=T --to=T --mkt-energy=KJ --json",
     "*.sav"},
    {"mapping", "several loggers over the same period side by side: hottest, coldest, spread",
     "FILE... [--from T --to T] [--preset NAME | --config FILE.ini] [--low C] [--high C]\n"
     "                         [--json] [-o OUT.pdf]",
     "For loggers placed in one room or truck over the same period: one row per file (its\n"
     "logger, minimum and maximum with the time each first occurred, mean, MKT, time in range\n"
     "and number of excursions), the hottest and coldest files (highest maximum, lowest\n"
     "minimum) and the spread (highest mean minus lowest mean). The range is each logger's\n"
     "own alarm limits unless a profile or --low/--high says otherwise; readings and\n"
     "excursions are counted as excursions counts them (see frostwick-cli help excursions).\n"
     "\n"
     "  FILE...             results files (.sav)\n"
     "  --from T, --to T    only the readings from/to T (both included), T written as\n"
     "                      yyyy-mm-ddThh:nn:ss\n"
     "  --preset, --config, --low, --high\n"
     "                      the range, as excursions takes them\n"
     "  --json              one JSON object: rows (file, registration, description, min,\n"
     "                      min_at, max, max_at, mean, mkt, time_in_range_s, excursions),\n"
     "                      hottest, coldest, spread\n"
     "  -o OUT.pdf          also the mapping report: the table, hottest and coldest and the\n"
     "                      loggers' readings overlaid in one graph\n",
     false, "frostwick-cli mapping shelf1.sav shelf2.sav door.sav -o mapping.pdf\n",
     "--from=T --to=T --preset=vaccine|freezer|who-shipping --config=*.ini --low=C --high=C "
     "--json -o=*.pdf",
     "*.sav"},
    {"db", "register results files in the results database, list its usages",
     "import --db ADDRESS FILE.sav... | usages --db ADDRESS [--serial REGISTRATION] [--json]",
     "import: registers each results file with its logger, usage (customer and user fields\n"
     "from the descriptions in the file) and readings, one transaction per file; readings\n"
     "already stored for the usage are not added twice.\n"
     "usages: lists the usages with their logger, state, dates and counts of files and\n"
     "readings.\n"
     "\n"
     "  --db ADDRESS        sqlite:PATH (the file is created on first use) or\n"
     "                      postgresql://USER@HOST:PORT/DATABASE (the password from\n"
     "                      ~/.pgpass or PGPASSWORD, never in the address)\n"
     "  --serial REGISTRATION\n"
     "                      the usages of one logger only\n"
     "  --json              one JSON object per usage: usage_id, serial_number, customer_id,\n"
     "                      running, start_date, end_date, user_1..user_4, files, readings\n"
     "Exit status 4: the database could not be opened or written (nothing half stored).\n",
     false, "frostwick-cli db import --db sqlite:results.db mission.sav\n",
     "--db=ADDRESS --serial=REGISTRATION --json", "import|usages *.sav"},
    {"mail", "send a results file by e-mail through a mail server",
     "FILE.sav --to ADDRESS [--subject S] [--body TEXT]\n"
     "                         --smtp smtp://HOST:PORT|smtps://HOST:PORT [--user U]\n"
     "                         [--from ADDRESS] [--ca-file PEM] [--attach csv|pdf]...",
     "Sends the results file as an attachment to ADDRESS through the mail server.\n"
     "\n"
     "  --to ADDRESS        the recipient\n"
     "  --subject S         the subject (default: \"Log results: \" and the first description)\n"
     "  --body TEXT         the message text\n"
     "  --smtp URL          smtp://HOST:PORT (STARTTLS when offered, required for a login) or\n"
     "                      smtps://HOST:PORT (encrypted from the start)\n"
     "  --user U            log in as U; the password is read from the environment variable\n"
     "                      FROSTWICK_SMTP_PASSWORD\n"
     "  --from ADDRESS      the sender (default: U when it is an address)\n"
     "  --ca-file PEM       also trust the certificate authorities in PEM\n"
     "  --attach csv        also attach the readings as text (FILE.csv)\n"
     "  --attach pdf        also attach the printed report, details and graph (FILE.pdf)\n"
     "Exit status 5: the server did not take the message (why on the standard error).\n",
     false,
     "frostwick-cli mail mission.sav --to lab@example.org --smtp smtp://mail.example.org:587\n",
     "--to=ADDRESS --subject=S --body=TEXT --smtp=URL --user=U --from=ADDRESS --ca-file=*.pem "
     "--attach=csv|pdf",
     "*.sav"},
    {"multigraph", "several results files resampled to one time grid, one column each",
     "FILE... [--from TIME] [--to TIME] [--interval N] [--unit sec|min]\n"
     "                         [-o OUT.csv|OUT.xlsx]",
     "Lays the readings of several results files on one time grid for comparison, as the\n"
     "multigraph window's export does: a row every N seconds or minutes, a column per file,\n"
     "each file's reading nearest the row's time (within half an interval) or an empty cell.\n"
     "The table stops after the row at which every file has ended.\n"
     "\n"
     "  FILE...             the results files (.sav), one column each in this order\n"
     "  --from TIME, --to TIME\n"
     "                      the rows' range, written as \"dd/mm/yyyy hh:nn\" (seconds may\n"
     "                      follow); without them the files' first to last reading\n"
     "  --interval N        the grid step, 1 to 9999 (1 by default)\n"
     "  --unit sec|min      the step's unit (minutes by default)\n"
     "  -o OUT              write OUT: comma-separated text for .csv, a workbook for .xlsx;\n"
     "                      without it the text goes to the standard output\n"
     "A range and interval needing more than 19999 rows is refused.\n",
     false, "frostwick-cli multigraph fridge1.sav fridge2.sav --interval 10 -o compare.xlsx\n",
     "--from=TIME --to=TIME --interval=N --unit=sec|min -o=FILE", "*.sav"},
    {"analyse", "the staged time analysis or the 6D Listeria check of a results file",
     "FILE [--listeria] [--config FILE.ini] [--json]",
     "Runs the time analysis (a heat-treatment profile of up to four stages: each target\n"
     "reached, held and not overshot) or the 6D Listeria lethality check over the readings\n"
     "and prints the report, then \"Result: passed\", \"failed\" or \"undecided\".\n"
     "\n"
     "  FILE                a results file (.sav)\n"
     "  --listeria          the 6D Listeria check instead of the time analysis\n"
     "  --config FILE.ini   the profile from section [Analysis1] of FILE.ini instead of the\n"
     "                      desktop program's settings (~/.config/frostwick/frostwick.ini)\n"
     "  --json              one JSON object: result, lines (the report), stages (per stage of\n"
     "                      each cycle: cycle, stage, reached, reached_at, held_seconds,\n"
     "                      overshoot, verdict; with --listeria also lethality)\n"
     "Exit status 0 whatever the result; 1 for a profile whose stop temperature is not on the\n"
     "near side of its target; 2 for a results or settings file that cannot be read.\n",
     false,
     "frostwick-cli analyse mission.sav --json\nfrostwick-cli analyse mission.sav --listeria\n",
     "--listeria --config=*.ini --json", "*.sav"},
    {"harvex", "the Harvex field collector: its missions, its memory and its clock",
     "--port DEVICE list [--json] | download -o FOLDER [--json] | clear | clock [--set]",
     "Talks to the Harvex collector on a serial port.\n"
     "\n"
     "  --port DEVICE       the serial device (/dev/ttyUSB0) or the serial port number\n"
     "  list                the index and every stored mission: number, model,\n"
     "                      registration, start and samples\n"
     "  download -o FOLDER  every mission to a results file (.sav) in FOLDER; a mission that\n"
     "                      cannot be read is named on the standard error, the others are\n"
     "                      still written (exit 3)\n"
     "  clear               empty the collector's memory (download first)\n"
     "  clock [--set]       the collector's clock; --set sets it to this computer's first\n"
     "  --json              list and download as one JSON object (download: \"files\" lists\n"
     "                      the files written)\n",
     false, "frostwick-cli harvex --port /dev/ttyUSB0 download -o missions\n",
     "--port=DEVICE -o=DIR --json --set", "list|download|clear|clock"},
    {"monitor", "watch every logger on a 1-Wire network: temperatures and alarms",
     "--port PORT [--interval SECONDS] [--once] [--json]\n"
     "                         [--download-every HOURS -o FOLDER] [--metrics FILE]",
     "Scans the 1-Wire network at PORT again and again and prints every logger with its\n"
     "registration number, description, model, state, current temperature and alarm (high or\n"
     "low: a running logger outside its limits; missing: a logger seen before that did not\n"
     "answer two scans in a row).\n"
     "\n"
     "  --port PORT         the adapter or simulated network (below)\n"
     "  --interval SECONDS  the time between scans (default 100)\n"
     "  --once              one scan; exit 0 when every logger is in range, 1 on an alarm,\n"
     "                      3 when no reader answers\n"
     "  --json              one object per scan: time and a list \"loggers\" with registration,\n"
     "                      description, model, state, temperature_c and alarm (\"high\",\n"
     "                      \"low\", \"missing\" or null)\n"
     "  --download-every HOURS\n"
     "                      download every running logger last downloaded more than HOURS\n"
     "                      ago (0: at every scan) into FOLDER\n"
     "  -o FOLDER           where the downloads go (with --download-every)\n"
     "  --metrics FILE      after each scan, the temperatures and alarms in the Prometheus\n"
     "                      text format (the file replaced in one step)\n",
     true, "frostwick-cli monitor --port sim --once\n",
     "--port=PORT --interval=SECONDS --once --json --download-every=HOURS -o=DIR --metrics=FILE "
     "--verbose --trace",
     ""},
    {"report", "the printed report of a results file as a PDF",
     "FILE -o OUT.pdf [--type graph|table|both|analysis|certificate|summary]\n"
     "                         [--table all|daily|extremes] [--heading TEXT] [--unit c|f]\n"
     "                         [--listeria] [--preset NAME | --config FILE.ini] [--low C]\n"
     "                         [--high C] [--rule RULE]... [--from T --to T]",
     "Writes the report the desktop program prints, with no display needed: details and\n"
     "graph, the readings table, or both, laid out by the report templates (the edited\n"
     "copies in ~/.local/share/frostwick when there are any); the analysis report of the\n"
     "time analysis (or, with --listeria, the 6D Listeria check) with the profile of the\n"
     "desktop program's settings; the calibration certificate of a logger that holds one;\n"
     "or the Summary: the verdict, minimum and maximum with their times, mean, MKT, time in\n"
     "range, the excursion table, each rule with its result and how it is counted, the\n"
     "graph with the excursions shaded and the mission set-up, the logger named on every\n"
     "page.\n"
     "\n"
     "  FILE                a results file (.sav)\n"
     "  -o OUT.pdf          the PDF to write\n"
     "  --type graph|table|both|analysis|certificate|summary\n"
     "                      the report (default graph: details and graph)\n"
     "  --listeria          with --type analysis: the 6D Listeria check\n"
     "  --table all|daily|extremes\n"
     "                      the readings table: every reading, each day's minimum and\n"
     "                      maximum, or those with the readings beyond the limits\n"
     "  --heading TEXT      the heading before the logger's description (default <DATE>:\n"
     "                      today's date)\n"
     "  --unit c|f          Celsius or Fahrenheit\n"
     "  --preset, --config, --low, --high, --rule, --from, --to, --mkt-energy\n"
     "                      with --type summary: the profile, rules and range, as\n"
     "                      excursions takes them (see frostwick-cli help excursions)\n",
     false,
     "frostwick-cli report mission.sav -o mission.pdf --type both\n"
     "frostwick-cli report mission.sav -o summary.pdf --type summary --preset vaccine\n",
     "-o=*.pdf --type=graph|table|both|analysis|certificate|summary --table=all|daily|extremes "
     "--heading=TEXT --unit=c|f --listeria --preset=vaccine|freezer|who-shipping "
     "--config=*.ini --low=C --high=C --rule=RULE --from=T --to=T --mkt-energy=KJ",
     "*.sav"},
    {"verify", "is a results file what was downloaded?", "FILE [--json]",
     "Checks a results file against the seal its download left beside it (FILE.seal, or the\n"
     "audit trail's copy): the file's SHA-256 must be the sealed one and the seal signed by\n"
     "this workstation or one it trusts (see keys). A failed check goes into the audit trail.\n"
     "\n"
     "  FILE                a results file (.sav)\n"
     "  --json              status (original, altered, unsealed, bad_signature), sha256,\n"
     "                      sealed_sha256, registration, downloaded_at (UTC),\n"
     "                      utc_offset_minutes, time_zone, host, user, signatures\n"
     "Exit status: 0 the original, 1 altered, unsealed or not signed by a trusted\n"
     "workstation, 2 the file cannot be read.\n",
     false, "frostwick-cli verify mission.sav\n", "--json", "*.sav"},
    {"keys", "this workstation's sealing key, and trusting another's", "[--export | --trust FILE]",
     "Every download is sealed with this workstation's own key (made on first use in\n"
     "~/.local/share/frostwick/keys, the private half readable by you only). So that files\n"
     "sealed here verify on another workstation, export the public key here and trust it\n"
     "there.\n"
     "\n"
     "  (nothing)           this workstation's public key and the keys it trusts\n"
     "  --export            the public key file's line, to standard output\n"
     "  --trust FILE        trust the public key in FILE (written by keys --export)\n",
     false, "frostwick-cli keys --export\n", "--export --trust=*.pub", ""},
    {"audit", "the audit trail: who did what, and when",
     "[--from T] [--to T] [--registration R] [--json] | verify",
     "Lists the audit trail: downloads, saves, programming, exports and the other actions,\n"
     "each with its time (UTC), user and host, chained by their hashes so that a changed or\n"
     "removed entry shows. It is kept in the results database when the desktop program's\n"
     "settings put one in use (UseDatabase, DatabaseName), else in\n"
     "~/.local/share/frostwick/audit.log.\n"
     "\n"
     "  --from T, --to T    YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS] in UTC (a date alone: the\n"
     "                      whole day)\n"
     "  --registration R    one logger's entries\n"
     "  --json              an array of the entries: seq, at, utc_offset_minutes, user,\n"
     "                      host, action, registration, file, sha256, details, reason,\n"
     "                      prev_hash, hash\n"
     "  verify              check the chain: exit 0 when it holds, 1 naming the first entry\n"
     "                      that breaks it\n",
     false, "frostwick-cli audit --from 2026-12-01\nfrostwick-cli audit verify\n",
     "--from=TEXT --to=TEXT --registration=REGISTRATION --json", "verify"},
    {"signer", "personal signing keys", "add NAME | revoke NAME",
     "add: makes NAME's own signing key, protected by a passphrase of at least 8 characters\n"
     "(asked twice at the terminal, or taken from FROSTWICK_SIGN_PASSPHRASE).\n"
     "revoke: NAME may sign no more; signatures made before stay valid.\n",
     false, "frostwick-cli signer add \"Ann Smith\"\n", "", "add|revoke NAME"},
    {"sign", "sign a results file: reviewed, approved or responsible",
     "FILE --signer NAME --meaning reviewed|approved|responsible [--reason TEXT]",
     "Signs the file's SHA-256 with NAME's key, with the meaning, the time (UTC) and the\n"
     "reason; the signature is kept with the file's seal and recorded in the audit trail, and\n"
     "verify lists it. Only a sealed file that is still the original can be signed.\n"
     "\n"
     "  --signer NAME       the signer (see signer add); the passphrase is asked at the\n"
     "                      terminal, or taken from FROSTWICK_SIGN_PASSPHRASE\n"
     "  --meaning M         reviewed, approved or responsible\n"
     "  --reason TEXT       why\n",
     false, "frostwick-cli sign mission.sav --signer \"Ann Smith\" --meaning approved\n",
     "--signer=TEXT --meaning=reviewed|approved|responsible --reason=TEXT", "*.sav"},
};

// The forms --port accepts. They are printed in the general help and, after a blank line, in the
// help of each verb that takes a port; PortFormsHelp shares them with other code.
constexpr std::string_view PortForms =
    "PORT is one of:\n"
    "  sim                 the built-in simulated network of virtual loggers\n"
    "  sim:FILE            a simulated network described by a JSON file\n"
    "  usb                 the first USB adapter (DS2490 kind) found\n"
    "  usb:N               USB adapter N (0-15)\n"
    "  N                   serial adapter N (DS2480B kind; 1-255, 1 is /dev/ttyUSB0)\n"
    "  /dev/ttyUSB0        the serial adapter on that device\n";

// Printed only in the general help; verbs with their own exit meanings, such as excursions,
// analyse, verify and harvex, state them in their entry text.
constexpr std::string_view ExitStatus =
    "Exit status: 0 success, 1 bad command line or a setting the logger cannot take (nothing\n"
    "written), 2 bad file, 3 device failure, 4 database failure, 5 mail failure,\n"
    "130 or 143 ended by SIGINT or SIGTERM.\n";

} // namespace

// These views, like PortFormsHelp, refer to string literals, which have static storage duration.
// They stay valid for the whole program while the constants themselves stay private to this file.
const std::string_view ExportOptionsHelp = ExportOptions;
const std::string_view LogOptionsHelp = LogOptions;
const std::string_view PortFormsHelp = PortForms;

// The span covers the whole array, whose size comes from its initializer, so a new entry shows up
// here and in printHelp with no count to update.
std::span<const VerbHelp> verbHelps() {
    return Help;
}

namespace {

// A linear search by exact, case-sensitive name; the first match wins, so a duplicated name would
// hide its later entry. Both callers check for nullptr.
const VerbHelp* find(std::string_view verb) {
    for (const VerbHelp& h : Help)
        if (h.name == verb) return &h;
    // Reached when no entry's name equals `verb`, an empty verb included.
    return nullptr;
}

// Prints each line of `lines` indented by two spaces and ended with a newline. "a\nb" and "a\nb\n"
// both print "  a\n  b\n": a final newline adds no empty line, and a last line without one still
// gets one. Empty input prints nothing.
void printIndented(std::ostream& to, std::string_view lines) {
    while (!lines.empty()) {
        // Each pass takes the text up to the next newline, or all the rest when there is none;
        // substr with npos takes the rest.
        const auto end = lines.find('\n');
        to << "  " << lines.substr(0, end) << '\n';
        // end + 1 skips the newline itself. For npos the whole view is removed instead, because
        // npos + 1 wraps to 0 and would print the same line forever.
        lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
    }
}

} // namespace

// The general help: a fixed introduction and usage, one line per table entry, then the port forms,
// the exit statuses and one example command line, the parts separated by blank lines.
void printHelp(std::ostream& to) {
    to << "frostwick-cli: lists, downloads, programs and stops 1-Wire temperature loggers and\n"
          "reads their results files, without windows.\n"
          "\n"
          "usage: frostwick-cli COMMAND [ARGUMENTS]\n"
          "       frostwick-cli COMMAND --help   every option of COMMAND, with an example\n"
          "       frostwick-cli --help | --version\n"
          "\n"
          "Commands:\n";
    for (const VerbHelp& h : Help) {
        // Pads each name to a 12-column field so the summaries line up: "info" gets 8 spaces,
        // "multigraph" and "set-offset" 2. The padding is 12 minus the name's length as a size_t,
        // so every name must stay shorter than 12 characters; a name of exactly 12 would leave no
        // gap at all.
        to << "  " << h.name << std::string(12 - h.name.size(), ' ') << h.summary << '\n';
    }
    // PortForms and ExitStatus each end with a newline, so each '\n' written here leaves a blank
    // line between the parts.
    to << '\n' << PortForms << '\n' << ExitStatus << '\n' << "Example:\n";
    // printIndented adds the two-space indent; the example ends with a newline, so no empty line
    // follows it.
    printIndented(to, "frostwick-cli download --port sim -o mission.sav && "
                      "frostwick-cli export mission.sav\n");
}

// The hint printed after a usage error. An empty verb gives "see frostwick-cli --help", pointing
// to the general help without a doubled space.
void printSeeHelp(std::ostream& to, std::string_view verb) {
    to << "see frostwick-cli " << verb << (verb.empty() ? "" : " ") << "--help\n";
}

// Writes nothing and returns false for a verb not in the table. Otherwise the parts come in a
// fixed order: the usage line, a blank line, the entry's text, the export options for export and
// convert, then for port-taking verbs the logging options, a blank line and the port forms, and
// last the examples. Example: scan gets its text, the --verbose/--trace block and the port forms;
// info gets none of the extras.
bool printVerbHelp(std::string_view verb, std::ostream& to) {
    const VerbHelp* h = find(verb);
    if (!h) return false;
    // The synopsis follows the name on the usage line; "\n\n" ends that line and leaves one blank
    // line before the text.
    to << "usage: frostwick-cli " << h->name << ' ' << h->synopsis << "\n\n" << h->text;
    // Chosen by name rather than by a field of the entry, so a new verb that takes the export
    // flags must be added to this test as well.
    if (h->name == "export" || h->name == "convert") to << ExportOptions;
    if (h->takesPort) to << LogOptions;
    // The '\n' leaves a blank line between the logging options and the list of port forms.
    if (h->takesPort) to << '\n' << PortForms;
    // Every part before this ends with a newline, so this leaves a blank line before the heading;
    // printIndented then indents each example command.
    to << '\n' << "Example:\n";
    printIndented(to, h->examples);
    return true;
}

// Scans the arguments in order and stops at "--", after which every argument is plain. Only whole
// arguments match, so "--help=x" and "--helpful" do not count, while "-h" anywhere before "--"
// does.
bool asksForHelp(std::span<const std::string> args) {
    for (const std::string& a : args) {
        // Example: for the arguments "--", "--help" no help is asked, because a file may be named
        // "--help"; for "FILE", "-h" it is.
        if (a == "--") return false;
        if (a == "--help" || a == "-h") return true;
    }
    return false;
}

// Splits the verb's examples into one string per command, without the newlines: analyse yields its
// two commands and info one. An unknown verb yields an empty vector.
std::vector<std::string> verbExamples(std::string_view verb) {
    std::vector<std::string> lines;
    const VerbHelp* h = find(verb);
    // The view starts as the examples or, for a verb not found, as an empty view, so no separate
    // branch is needed for the unknown verb.
    for (std::string_view rest = h ? h->examples : ""; !rest.empty();) {
        const auto end = rest.find('\n');
        // Each entry is a std::string built from the view, so the vector owns its text.
        lines.emplace_back(rest.substr(0, end));
        // The same step as in printIndented: npos must empty the view rather than add one, which
        // would wrap to zero and never end.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    return lines;
}

} // namespace fw::cli
