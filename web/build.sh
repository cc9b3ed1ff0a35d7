#!/usr/bin/env bash
# build.sh OUT - builds the browser version and the runner under node.
#
#   web/dist/orvale-run.mjs   the runner: node web/dist/orvale-run.mjs PROGRAM
#   OUT/ (build/web)          the page: a static bundle with relative addresses
#   OUT/../web-wasm           intermediate modules and the benchmark module
#
# The C++ is compiled with Debian's emscripten; the page's TypeScript is
# bundled with esbuild from web/node_modules (npm ci first).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-$root/build/web}
mkdir -p "$out"
out=$(cd "$out" && pwd)
tmp=$out/../web-wasm
mkdir -p "$tmp" "$root/web/dist"

# Debian's emscripten finds its JavaScript helpers (acorn) here.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

# The C++ files compiled to WebAssembly: the interpreter without its native
# large-stack thread, the highlighter's scanner, and the runner as it is.
INTERPRETER_SOURCES="interpreter/core.cpp interpreter/tokenizer.cpp interpreter/expression.cpp
  interpreter/control_flow.cpp interpreter/console_statements.cpp
  interpreter/device_statements.cpp interpreter/int_text.cpp debugger/board_trace.cpp debugger/vcd_writer.cpp
  web/wasm/direct_call.cpp"
SCANNER_SOURCES="editor/BasicKeywords.cpp editor/BasicScanner.cpp editor/WorkbenchColours.cpp
  interpreter/int_text.cpp"
RUNNER_SOURCES="cli/main.cpp cli/options.cpp cli/terminal_host.cpp cli/run_signals.cpp
  cli/file_identity.cpp cli/output_file.cpp cli/scenario_batch.cpp web/wasm/node_io.cpp
  debugger/scenario.cpp debugger/scenario_run.cpp web/wasm/scenario_file_none.cpp
  debugger/debugger.cpp debugger/debugger_aids.cpp debugger/watch_expression.cpp
  debugger/history.cpp debugger/history_log.cpp debugger/pause_targets.cpp"
# The page's worker runs the debugger core around the interpreter.
PAGE_HOST_SOURCES="web/wasm/page_host.cpp debugger/debugger.cpp debugger/debugger_aids.cpp
  debugger/watch_expression.cpp debugger/history.cpp debugger/history_log.cpp
  debugger/pause_targets.cpp debugger/console_model.cpp"
TOOLS_SOURCES="web/wasm/page_tools.cpp"
BENCH_SOURCES="bench/web/inprocess.cpp"

# The expression evaluator recurses a few frames per "(": the module's stack
# holds 9999 nested ones with room to spare (tests/web checks it).
STACK=16777216
COMMON="-std=c++20 -O3 -I$root -fexceptions -sTOTAL_STACK=$STACK -sINITIAL_MEMORY=33554432
  -sALLOW_MEMORY_GROWTH=0 -sSINGLE_FILE=1 -sSTACK_OVERFLOW_CHECK=1"
# The operations that wait become asynchronous imports; the saved call stack
# of a suspended run is small (a pause comes between statements). The
# expression evaluator, the scanner and the error path never wait (they reach
# the host only for console output and the end notices, which return at
# once): left out of the instrumentation they run at full speed and take
# less of the engine's call stack per "(".
NEVER_WAIT=""
for f in eval_ get_exp quick_ scan_ report_error finish write_quote; do
    NEVER_WAIT="$NEVER_WAIT${NEVER_WAIT:+,}\"orvale::Interpreter::$f*\""
done
ASYNC="-sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536 -sASYNCIFY_REMOVE=[$NEVER_WAIT]"

cd "$root"
# Each module is linked from its sources in one emcc call (a few seconds each).
# PARTS (environment) limits the build to some of: page runner bench.
PARTS=${PARTS:-"page runner bench"}
want() { case " $PARTS " in *" $1 "*) return 0 ;; *) return 1 ;; esac; }
build() { # NAME OUTPUT SOURCES-AND-FLAGS...
    local name=$1 output=$2; shift 2
    echo "emcc: $name"
    # shellcheck disable=SC2086
    em++ $COMMON "$@" -o "$output"
}

if want page; then
# Its WebAssembly is a file of its own (interpreter.wasm): as text inside the
# script it would be a third larger, compressed.
build "interpreter (page worker)" "$tmp/interpreter.mjs" $INTERPRETER_SOURCES $PAGE_HOST_SOURCES \
    $ASYNC -sSINGLE_FILE=0 -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=1073741824 \
    -sMODULARIZE=1 -sEXPORT_ES6=1 -sENVIRONMENT=web,worker -sEXPORT_NAME=createInterpreter \
    -sEXPORTED_RUNTIME_METHODS=ccall,HEAPU8,HEAP32,HEAPF64,stackSave,stackRestore -sINCOMING_MODULE_JS_API=host,print,printErr,wasmBinary

build "scanner (page)" "$tmp/tools.mjs" $SCANNER_SOURCES $TOOLS_SOURCES \
    -sMODULARIZE=1 -sEXPORT_ES6=1 -sENVIRONMENT=web -sEXPORT_NAME=createTools \
    -sEXPORTED_RUNTIME_METHODS=HEAPU8,HEAP32

fi
if want runner; then
build "runner (node)" "$root/web/dist/orvale-run-core.cjs" $INTERPRETER_SOURCES $RUNNER_SOURCES \
    $ASYNC -sNODERAWFS=1 -sENVIRONMENT=node --pre-js web/wasm/node_pre.js \
    -sEXPORTED_FUNCTIONS=_main,_malloc,_fflush -sEXPORTED_RUNTIME_METHODS=ccall
cp web/wasm/orvale-run.mjs web/dist/orvale-run.mjs
chmod +x web/dist/orvale-run.mjs

fi
if want bench; then
build "in-process benchmark (node)" "$tmp/bench.cjs" $INTERPRETER_SOURCES $BENCH_SOURCES \
    $ASYNC -sNODERAWFS=1 -sENVIRONMENT=node -sEXIT_RUNTIME=1

fi
if want page; then
# The page is split by when it is needed, so that it becomes interactive
# after one round trip:
#   index.html  the page with its style sheet (web/style.css and the
#               highlighter's colours), head.js (early.ts: starts the two
#               downloads below at once) and main.js (main.ts and all it
#               imports, CodeMirror included) put in it (assemble.mjs);
#   worker.js, interpreter.wasm   the worker and its WebAssembly;
#   tools.js    the highlighter's scanner and the grid's conversion
#               (WebAssembly inside): fetched at once, run once the page is
#               interactive.
# A new feature module imported by main.ts goes into the first response as
# it is. One that the first interaction does not need, and that shares no
# module with main.ts (a second copy of CodeMirror would not work with the
# first), can be its own file: build it here with its own esbuild line and
# load it with import() of its address, as early.ts loads tools.js; sw.js
# then keeps it with the rest (assemble.mjs lists every file of the page).
echo "esbuild: page"
ESBUILD_ALIAS="--alias:orvale-interpreter=$tmp/interpreter.mjs --alias:orvale-tools=$tmp/tools.mjs --loader:.bas=text"
ESBUILD=web/node_modules/.bin/esbuild
# Only the files made below: none of an earlier split is left to be served.
rm -f "$out"/*
cp "$tmp/interpreter.wasm" "$out/"
cp "$tmp/tools.mjs" "$out/tools.js"
# head.js is a classic script (it runs while the page still arrives): its
# names stay inside a function.
$ESBUILD web/src/head.ts --bundle --format=iife --minify --target=es2020 --outfile="$tmp/head.js" \
    --log-level=warning $ESBUILD_ALIAS
$ESBUILD web/src/main.ts --bundle --format=esm --minify --target=es2020 --outfile="$tmp/main.js" \
    --log-level=warning $ESBUILD_ALIAS
$ESBUILD web/src/worker.ts --bundle --format=esm --minify --target=es2020 --outfile="$out/worker.js" \
    --log-level=warning $ESBUILD_ALIAS
# The highlighter's colours are the scanner's, read once here under node.
$ESBUILD web/src/pageTheme.ts --bundle --format=esm --platform=node --outfile="$tmp/theme.mjs" \
    --log-level=warning $ESBUILD_ALIAS
node "$tmp/theme.mjs" >"$tmp/theme.css"
cp web/style.css "$tmp/"
node web/assemble.mjs "$tmp" "$out"
echo "page: $out"
fi
