// What the PO parser (gettext-parser) takes from Node's util module, for
// the page's bundle: util.inherits alone.
export default {
  inherits(constructor, superConstructor) {
    Object.setPrototypeOf(constructor.prototype, superConstructor.prototype);
    Object.setPrototypeOf(constructor, superConstructor);
  },
};
