// Standard input for the runner under node: file descriptor 0 is read with
// node's asynchronous fs.read into a queue; the module's read and poll wait
// on it without blocking the event loop (so --timeout still fires).
Module.stdinQueue = (function () {
  let queue = null;
  return function () {
    if (queue) return queue;
    const fs = require('fs');
    const chunks = [];
    let ended = false;
    let reading = false;
    let waiters = [];
    const wake = () => { const w = waiters; waiters = []; w.forEach((f) => f()); };
    const readMore = () => {
      if (reading || ended) return;
      reading = true;
      const buffer = Buffer.alloc(65536);
      fs.read(0, buffer, 0, buffer.length, null, (error, n) => {
        reading = false;
        if (error && error.code === 'EAGAIN') { setTimeout(readMore, 10); return; }
        if (error || n === 0) ended = true; else chunks.push(buffer.subarray(0, n));
        wake();
      });
    };
    queue = {
      // Resolves true once there is a byte or the end of input; false when
      // `timeoutMs` (when not negative) passed first.
      wait(timeoutMs) {
        if (chunks.length > 0 || ended) return Promise.resolve(true);
        readMore();
        return new Promise((resolve) => {
          let done = false;
          const timer = timeoutMs >= 0 ? setTimeout(() => { if (!done) { done = true; resolve(false); } }, timeoutMs) : null;
          waiters.push(() => {
            if (done) return;
            if (chunks.length > 0 || ended) { done = true; if (timer) clearTimeout(timer); resolve(true); }
            else readMore();
          });
        });
      },
      take(heap, at, size) {
        let n = 0;
        while (n < size && chunks.length > 0) {
          const c = chunks[0];
          const k = Math.min(size - n, c.length);
          heap.set(c.subarray(0, k), at + n);
          n += k;
          if (k === c.length) chunks.shift(); else chunks[0] = c.subarray(k);
        }
        return n;
      },
    };
    return queue;
  };
})();

// main is called through ccall so that its result survives the run's
// suspensions (a plain call would return at the first one); the exit status
// is main's result, after the C streams are flushed.
Module.noInitialRun = true;
Module.onRuntimeInitialized = function () {
  const args = process.argv.slice(2);
  const strings = [process.argv[1] || 'orvale-run'].concat(args);
  const argv = Module._malloc(4 * (strings.length + 1));
  strings.forEach(function (s, i) {
    const size = lengthBytesUTF8(s) + 1;
    const p = Module._malloc(size);
    stringToUTF8(s, p, size);
    HEAP32[(argv >> 2) + i] = p;
  });
  HEAP32[(argv >> 2) + strings.length] = 0;
  Promise.resolve(Module.ccall('main', 'number', ['number', 'number'], [strings.length, argv], { async: true }))
    .then(function (status) {
      Module._fflush(0);
      process.exit(status);
    });
};
