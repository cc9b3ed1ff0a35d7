// orvale-run --dap driven by the editor team's DAP test client, as an editor
// would drive it. ORVALE_RUN names the runner (default: the build's).
import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { once } from 'node:events';
import testSupport from '@vscode/debugadapter-testsupport';

const { DebugClient } = testSupport;
const here = dirname(fileURLToPath(import.meta.url));
const RUNNER = process.env.ORVALE_RUN || join(here, '../../../build/default/cli/orvale-run');
const dir = mkdtempSync(join(tmpdir(), 'orvale-dap-'));

// Programs are written with CR LF line ends, as the workbench saves them.
function program(name, lines) {
  const path = join(dir, name);
  writeFileSync(path, lines.join('\r\n') + '\r\n');
  return path;
}

const MAIN = program('main.bas', [
  'REM the main test program', // 1
  'A = 1', // 2
  'GOSUB 100', // 3
  'B = A + 1', // 4
  'PRINT "B is ";B', // 5
  'FOR I = 1 TO 3', // 6
  'C = C + I', // 7
  'NEXT', // 8
  'SETB 2', // 9
  'END', // 10
  '100 A = A + 10', // 11
  'RETURN', // 12
  '200', // 13: a label alone
  '   ', // 14: blanks
]);
const FAILS = program('fails.bas', ['PRINT "before"', 'X = 1', 'Y = X / 0', 'END']);
const ASKS = program('asks.bas', ['INPUT A', 'INPUT B', 'PRINT "sum ";A+B', 'END']);

let dc;
beforeEach(async () => {
  dc = new DebugClient(RUNNER, '--dap', 'orvale');
  await dc.start();
});
afterEach(async () => {
  await dc.stop();
});

// Starts a session: initialize, launch, breakpoints, configurationDone;
// returns the first stopped event (when `stopped`).
async function begin(args, breakpoints = [], stopped = true) {
  const initialized = dc.waitForEvent('initialized');
  const caps = await dc.initializeRequest();
  await dc.launchRequest(args);
  await initialized;
  if (breakpoints.length)
    await dc.setBreakpointsRequest({ source: { path: args.program }, breakpoints });
  const first = stopped ? dc.waitForEvent('stopped') : null;
  await dc.configurationDoneRequest();
  return { caps: caps.body, first: first && (await first) };
}

async function variables(scope) {
  const frames = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames;
  const scopes = (await dc.scopesRequest({ frameId: frames[0].id })).body.scopes;
  const ref = scopes.find((s) => s.name === scope).variablesReference;
  const list = (await dc.variablesRequest({ variablesReference: ref })).body.variables;
  return Object.fromEntries(list.map((v) => [v.name, v.value]));
}

async function where() {
  return (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames;
}

// Runs `request` and returns the stopped event it leads to.
async function stopsAfter(request) {
  const stopped = dc.waitForEvent('stopped');
  await request();
  return (await stopped).body;
}

test('initialize lists the capabilities, launch stops on entry', async () => {
  const { caps, first } = await begin({ program: MAIN, stopOnEntry: true });
  for (const cap of [
    'supportsConfigurationDoneRequest',
    'supportsStepBack',
    'supportsSetVariable',
    'supportsRestartRequest',
    'supportsTerminateRequest',
    'supportsConditionalBreakpoints',
    'supportsHitConditionalBreakpoints',
    'supportsLogPoints',
    'supportsDataBreakpoints',
    'supportsEvaluateForHovers',
    'supportsGotoTargetsRequest',
  ])
    assert.equal(caps[cap], true, cap);
  assert.equal(first.body.reason, 'entry');
  const frames = await where();
  assert.equal(frames.length, 1);
  assert.equal(frames[0].line, 1);
  assert.equal(frames[0].name, 'main program');
  assert.equal(frames[0].source.path, MAIN);
  assert.deepEqual((await dc.threadsRequest()).body.threads.map((t) => t.id), [1]);
});

test('a breakpoint is hit with the variables of its moment; a line without a statement is refused', async () => {
  const initialized = dc.waitForEvent('initialized');
  await dc.initializeRequest();
  await dc.launchRequest({ program: MAIN });
  await initialized;
  const set = await dc.setBreakpointsRequest({
    source: { path: MAIN },
    breakpoints: [{ line: 5 }, { line: 13 }, { line: 14 }, { line: 40 }],
  });
  assert.deepEqual(set.body.breakpoints.map((b) => b.verified), [true, false, false, false]);
  for (const b of set.body.breakpoints.slice(1))
    assert.match(b.message, new RegExp(`No statement on line ${b.line}`));
  const stopped = dc.waitForEvent('stopped');
  await dc.configurationDoneRequest();
  const event = await stopped;
  assert.equal(event.body.reason, 'breakpoint');
  assert.deepEqual(event.body.hitBreakpointIds, [set.body.breakpoints[0].id]);
  assert.equal((await where())[0].line, 5);
  const vars = await variables('Variables');
  assert.equal(vars.A, '11');
  assert.equal(vars.B, '12');
  assert.equal(Object.keys(vars).length, 26);
});

test('next steps over a GOSUB; stepIn enters it, its frame above the call; stepOut leaves it', async () => {
  await begin({ program: MAIN }, [{ line: 3 }]);
  const over = await stopsAfter(() => dc.nextRequest({ threadId: 1 }));
  assert.equal(over.reason, 'step');
  assert.deepEqual([(await where())[0].line, (await variables('Variables')).A], [4, '11']);
  // Back to the call, then into it.
  await stopsAfter(() => dc.stepBackRequest({ threadId: 1 }));
  assert.deepEqual([(await where())[0].line, (await variables('Variables')).A], [12, '11']);
  await stopsAfter(() => dc.stepBackRequest({ threadId: 1 }));
  await stopsAfter(() => dc.stepBackRequest({ threadId: 1 }));
  assert.equal((await where())[0].line, 3);
  const step = await stopsAfter(() => dc.stepInRequest({ threadId: 1 }));
  assert.equal(step.reason, 'step');
  assert.deepEqual(
    (await where()).map((f) => [f.name, f.line]),
    [
      ['GOSUB 100', 11],
      ['main program', 3],
    ],
  );
  const out = await stopsAfter(() => dc.stepOutRequest({ threadId: 1 }));
  assert.equal(out.reason, 'step');
  assert.deepEqual((await where()).map((f) => [f.name, f.line]), [['main program', 4]]);
  assert.equal((await variables('Variables')).A, '11');
  await assert.rejects(dc.stepOutRequest({ threadId: 1 }), /GOSUB/);
});

test('conditional, hit-count and log breakpoints', async () => {
  const logs = [];
  dc.on('output', (e) => e.body.category === 'console' && logs.push(e.body.output));
  const initialized = dc.waitForEvent('initialized');
  await dc.initializeRequest();
  await dc.launchRequest({ program: MAIN });
  await initialized;
  const set = await dc.setBreakpointsRequest({
    source: { path: MAIN },
    breakpoints: [
      { line: 7, condition: 'I = 2' },
      { line: 8, hitCondition: '3' },
      { line: 6, logMessage: 'A is {A}, B+1 is {B+1}' },
      { line: 9, condition: 'I = (' },
    ],
  });
  assert.deepEqual(set.body.breakpoints.map((b) => b.verified), [true, true, true, false]);
  const stopped = dc.waitForEvent('stopped');
  await dc.configurationDoneRequest();
  assert.equal((await stopped).body.reason, 'breakpoint');
  let vars = await variables('Variables');
  assert.deepEqual([(await where())[0].line, vars.I, vars.C], [7, '2', '1']);
  assert.deepEqual(logs, ['A is 11, B+1 is 13\n']);
  await stopsAfter(() => dc.continueRequest({ threadId: 1 }));
  vars = await variables('Variables');
  assert.deepEqual([(await where())[0].line, vars.I, vars.C], [8, '3', '6']);
});

test('stepBack twice, then next, shows each moment\'s values', async () => {
  await begin({ program: MAIN }, [{ line: 5 }]);
  // At line 5: A=11, B=12. Back: line 4 (B not yet set), back: RETURN at 12.
  const moments = [];
  for (let i = 0; i < 2; ++i) {
    const back = await stopsAfter(() => dc.stepBackRequest({ threadId: 1 }));
    assert.equal(back.reason, 'step');
    const vars = await variables('Variables');
    moments.push([(await where())[0].line, vars.A, vars.B]);
  }
  assert.deepEqual(moments, [
    [4, '11', '0'],
    [12, '11', '0'],
  ]);
  await stopsAfter(() => dc.nextRequest({ threadId: 1 }));
  const vars = await variables('Variables');
  assert.deepEqual([(await where())[0].line, vars.A, vars.B], [4, '11', '0']);
  await stopsAfter(() => dc.nextRequest({ threadId: 1 }));
  assert.deepEqual([(await where())[0].line, (await variables('Variables')).B], [5, '12']);
});

test('reverseContinue goes back to the previous pass of a breakpoint; FOR loops show', async () => {
  await begin({ program: MAIN }, [{ line: 7 }]);
  assert.equal((await variables('Variables')).C, '0');
  await stopsAfter(() => dc.continueRequest({ threadId: 1 }));
  await stopsAfter(() => dc.continueRequest({ threadId: 1 }));
  assert.deepEqual([(await variables('Variables')).I, (await variables('Variables')).C], ['3', '3']);
  const back = await stopsAfter(() => dc.reverseContinueRequest({ threadId: 1 }));
  assert.equal(back.reason, 'breakpoint');
  const vars = await variables('Variables');
  assert.deepEqual([(await where())[0].line, vars.I, vars.C], [7, '2', '1']);
  assert.deepEqual(await variables('FOR loops'), { 'FOR I': 'I=2 TO 3 (line 6)' });
});

test('setVariable takes the grid\'s conversions and refuses what the grid refuses', async () => {
  await begin({ program: MAIN }, [{ line: 4 }]);
  const cases = [
    ['70000', '4464'],
    [' -5 ', '-5'],
    ['$10', '16'],
  ];
  for (const [typed, stored] of cases) {
    const set = await dc.setVariableRequest({ variablesReference: 1, name: 'A', value: typed });
    assert.equal(set.body.value, stored, typed);
    assert.equal((await variables('Variables')).A, stored);
  }
  await assert.rejects(
    dc.setVariableRequest({ variablesReference: 1, name: 'A', value: 'abc' }),
    /'abc' is not a valid integer value/,
  );
  // The run goes on with the value set.
  await stopsAfter(() => dc.stepInRequest({ threadId: 1 }));
  assert.equal((await variables('Variables')).B, '17');
  const expressions = [
    ['B', 'watch', '17'],
    ['B * 2 + A', 'hover', '50'],
    ['A > B', 'repl', '0'],
    ['(B - 7) % 4', 'watch', '2'],
  ];
  for (const [expression, context, result] of expressions) {
    const evaluated = await dc.evaluateRequest({ expression, context });
    assert.equal(evaluated.body.result, result, expression);
  }
  await assert.rejects(dc.evaluateRequest({ expression: 'B / 0', context: 'watch' }));
});

test('the board scope shows lamps and inputs, and inputs can be set', async () => {
  await begin({ program: MAIN, inputs: { 1: true }, adc1: '512' }, [{ line: 10 }]);
  const board = await variables('Board');
  assert.equal(board.Lamp2, 'on');
  assert.equal(board.Lamp1, 'off');
  assert.equal(board.In1, '1');
  assert.equal(board.ADC1, '512');
  const bp = (await dc.scopesRequest({ frameId: 0 })).body.scopes.find((s) => s.name === 'Board');
  await dc.setVariableRequest({ variablesReference: bp.variablesReference, name: 'In3', value: '1' });
  assert.equal((await variables('Board')).In3, '1');
  await assert.rejects(
    dc.setVariableRequest({ variablesReference: bp.variablesReference, name: 'In3', value: '2' }),
    /0 or 1/,
  );
});

test('a data breakpoint on a lamp pauses after the statement that changed it', async () => {
  await begin({ program: MAIN }, [{ line: 2 }]);
  const info = await dc.dataBreakpointInfoRequest({ variablesReference: 2, name: 'Lamp2' });
  assert.equal(info.body.dataId, 'Lamp2');
  const set = await dc.setDataBreakpointsRequest({
    breakpoints: [{ dataId: info.body.dataId, accessType: 'write' }],
  });
  assert.equal(set.body.breakpoints[0].verified, true);
  const hit = await stopsAfter(() => dc.continueRequest({ threadId: 1 }));
  assert.equal(hit.reason, 'data breakpoint');
  assert.equal((await where())[0].line, 10);
  assert.equal((await variables('Board')).Lamp2, 'on');
});

test('goto sets the next statement where one starts', async () => {
  await begin({ program: MAIN }, [{ line: 4 }]);
  const none = await dc.gotoTargetsRequest({ source: { path: MAIN }, line: 40 });
  assert.deepEqual(none.body.targets, []);
  const targets = (await dc.gotoTargetsRequest({ source: { path: MAIN }, line: 9 })).body.targets;
  assert.equal(targets.length, 1);
  const moved = await stopsAfter(() => dc.gotoRequest({ threadId: 1, targetId: targets[0].id }));
  assert.equal(moved.reason, 'goto');
  assert.equal((await where())[0].line, 9);
  await stopsAfter(() => dc.stepInRequest({ threadId: 1 }));
  const vars = await variables('Variables');
  assert.deepEqual([(await where())[0].line, vars.B, (await variables('Board')).Lamp2], [10, '0', 'on']);
});

test('PRINT text arrives as output events; the end is exited with the plain runner\'s status', async () => {
  const plain = spawnSync(RUNNER, [MAIN]);
  const outputs = [];
  dc.on('output', (e) => e.body.category === 'stdout' && outputs.push(e.body.output));
  const exited = dc.waitForEvent('exited');
  const terminated = dc.waitForEvent('terminated');
  await begin({ program: MAIN }, [], false);
  assert.equal((await exited).body.exitCode, plain.status);
  await terminated;
  assert.equal(outputs.join(''), plain.stdout.toString().replace(/\r/g, ''));
  assert.match(outputs.join(''), /B is 12/);
});

test('noDebug runs through breakpoints and STOP to the end', async () => {
  const stops = program('stops.bas', ['A = 1', 'STOP', 'PRINT "after STOP ";A', 'END']);
  const printed = new Promise((resolve) =>
    dc.on('output', (e) => /after STOP 1/.test(e.body.output) && resolve(e)),
  );
  let stopped = 0;
  dc.on('stopped', () => ++stopped);
  const exited = dc.waitForEvent('exited');
  await begin({ program: stops, noDebug: true }, [{ line: 1 }], false);
  await printed;
  assert.equal((await exited).body.exitCode, 0);
  assert.equal(stopped, 0);
});

test('a run-time error stops with reason exception, then exits as the plain runner does', async () => {
  const plain = spawnSync(RUNNER, [FAILS]);
  const errors = [];
  dc.on('output', (e) => e.body.category === 'stderr' && errors.push(e.body.output));
  const { first } = await begin({ program: FAILS });
  assert.equal(first.body.reason, 'exception');
  assert.equal(first.body.text, 'ERROR: Division by zero in line 3');
  assert.deepEqual(errors, ['ERROR: Division by zero in line 3\n']);
  assert.equal((await variables('Variables')).X, '1');
  const exited = dc.waitForEvent('exited');
  await dc.continueRequest({ threadId: 1 });
  assert.equal((await exited).body.exitCode, plain.status);
  assert.equal(plain.status, 1);
});

test('INPUT takes the answers list, then asks, and ?answer answers', async () => {
  const asked = new Promise((resolve) =>
    dc.on('output', (e) => /waits for a line/.test(e.body.output) && resolve(e)),
  );
  const printed = new Promise((resolve) =>
    dc.on('output', (e) => /sum 42/.test(e.body.output) && resolve(e)),
  );
  const exited = dc.waitForEvent('exited');
  await begin({ program: ASKS, answers: ['30'] }, [], false);
  assert.equal((await asked).body.category, 'console');
  const answered = await dc.evaluateRequest({ expression: '?answer 12', context: 'repl' });
  assert.match(answered.body.result, /12/);
  await printed;
  assert.equal((await exited).body.exitCode, 0);
  await assert.rejects(dc.evaluateRequest({ expression: '?answer 1', context: 'repl' }), /does not wait/);
  // A restart takes the answers list from its start again.
  const askedAgain = new Promise((resolve) =>
    dc.on('output', (e) => /waits for a line/.test(e.body.output) && resolve(e)),
  );
  const printedAgain = new Promise((resolve) =>
    dc.on('output', (e) => /sum 35/.test(e.body.output) && resolve(e)),
  );
  const exitedAgain = dc.waitForEvent('exited');
  await dc.restartRequest({});
  await askedAgain;
  await dc.evaluateRequest({ expression: '?answer 5', context: 'repl' });
  await printedAgain;
  assert.equal((await exitedAgain).body.exitCode, 0);
});

test('malformed messages, unknown requests and a second launch are refused; the session goes on', async () => {
  const { first } = await begin({ program: MAIN, stopOnEntry: true });
  assert.equal(first.body.reason, 'entry');
  for (const raw of ['{"seq": 1, "type": "req', '[1, 2]']) {
    const said = dc.waitForEvent('output');
    const body = Buffer.from(raw);
    dc.outputStream.write(`Content-Length: ${body.length}\r\n\r\n`);
    dc.outputStream.write(body);
    assert.match((await said).body.output, /Malformed message/);
  }
  await assert.rejects(dc.customRequest('frobnicate'), /unknown request 'frobnicate'/);
  await assert.rejects(dc.launchRequest({ program: MAIN }), /launched already/);
  await assert.rejects(dc.launchRequest({}), /launched already/);
  // Still serving: a step goes on from where the run stood.
  await stopsAfter(() => dc.stepInRequest({ threadId: 1 }));
  assert.equal((await where())[0].line, 2);
});

test('pause cuts a DELAY short and leaves the run alive', async () => {
  const waits = program('waits.bas', ['10 DELAY 30000', 'A = A + 1', 'GOTO 10']);
  await begin({ program: waits }, [], false);
  for (let i = 0; i < 2; ++i) {
    const paused = await stopsAfter(() => dc.pauseRequest({ threadId: 1 }));
    assert.equal(paused.reason, 'pause');
    // The first pause cuts the DELAY short (line 2 next); the second may
    // come before the loop is back in its DELAY, on any of its lines.
    assert.ok([1, 2, 3].includes((await where())[0].line));
    await dc.continueRequest({ threadId: 1 });
  }
});

test('pause stops a running program; restart starts it again; terminate ends it', async () => {
  const loop = program('loop.bas', ['10 A = A + 1', 'GOTO 10']);
  await begin({ program: loop }, [], false);
  const paused = await stopsAfter(() => dc.pauseRequest({ threadId: 1 }));
  assert.equal(paused.reason, 'pause');
  assert.ok([1, 2].includes((await where())[0].line));
  await assert.rejects(dc.launchRequest({ program: loop }), /launched already/);
  // Restart reads the file again.
  program('loop.bas', ['10 B = B + 1', 'GOTO 10']);
  await dc.restartRequest({});
  await stopsAfter(() => dc.pauseRequest({ threadId: 1 }));
  const vars = await variables('Variables');
  assert.equal(vars.A, '0');
  // Two statements later, the new text has added 1 to B once.
  await stopsAfter(() => dc.stepInRequest({ threadId: 1 }));
  await stopsAfter(() => dc.stepInRequest({ threadId: 1 }));
  assert.equal(Number((await variables('Variables')).B), Number(vars.B) + 1);
  await dc.continueRequest({ threadId: 1 });
  const terminated = dc.waitForEvent('terminated');
  await dc.terminateRequest();
  await terminated;
});

test('standard input closing ends the adapter cleanly, a running program too', async () => {
  const endless = program('endless.bas', ['10 A = A + 1', 'GOTO 10']);
  const child = spawn(RUNNER, ['--dap'], { stdio: ['pipe', 'pipe', 'inherit'] });
  let out = '';
  child.stdout.on('data', (d) => (out += d));
  const requests = [
    ['initialize', {}],
    ['launch', { program: endless }],
    ['configurationDone', {}],
  ];
  requests.forEach(([command, args], i) => {
    const body = JSON.stringify({ seq: i + 1, type: 'request', command, arguments: args });
    child.stdin.write(`Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`);
  });
  // The run is under way once configurationDone is answered.
  while (!/"command":"configurationDone","request_seq":3,"seq":\d+,"success":true/.test(out))
    await once(child.stdout, 'data');
  child.stdin.end();
  const [code, signal] = await once(child, 'close');
  assert.deepEqual([code, signal], [0, null]);
  assert.match(out, /"supportsStepBack":true/);
});
