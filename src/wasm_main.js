// Appended to sphere.js after the module's factory, createSphere. Under node
// sphere.js is the program itself and starts at once; the page calls the
// factory for each run.
if (typeof module !== 'undefined' && typeof require !== 'undefined' && require.main === module)
  createSphere();
