// A worker's progress, posted to the page at most every 50 ms (and at the
// end): more often only costs time.
export function progressReporter() {
  let shown = 0;
  return (done, total) => {
    const now = performance.now();
    if (done === total || now - shown > 50) {
      shown = now;
      postMessage({ progress: [done, total] });
    }
  };
}
