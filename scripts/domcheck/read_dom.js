// What the browser built from the page, as a list of nodes in tree order, and for each HTML IMG
// the picture it shows. Template contents and open shadow roots are walked too; an IMG in a
// template is not loaded there, so a copy of it is loaded in the document to learn its picture.
(async () => {
  const HTML = "http://www.w3.org/1999/xhtml";
  const spaces = {[HTML]: "html", "http://www.w3.org/2000/svg": "svg",
                  "http://www.w3.org/1998/Math/MathML": "math"};
  const nodes = [], images = [], elements = [];
  let tail = false;  // an end-of-text byte (SUB) was met: the run keeps what follows as it is
  // Whether an IMG comes before the document's <base href>: its picture's address is taken
  // when its loading starts, which may be before or after the base is read.
  let beforeBase = document.querySelector("base[href]") !== null;
  const walk = (parent, depth) => {
    for (let node = parent.firstChild; node; node = node.nextSibling) {
      if (node.nodeType === Node.ELEMENT_NODE) {
        const attributes = Array.from(node.attributes, a => [a.name, a.value]);
        const entry = {k: "e", d: depth, ns: spaces[node.namespaceURI] || node.namespaceURI,
                       n: node.localName, a: attributes};
        if (attributes.some(a => a[1].includes("\x1a"))) tail = true;
        if (node.namespaceURI === HTML && node.localName === "base" &&
            node.hasAttribute("href") && node.ownerDocument === document) {
          beforeBase = false;
        }
        if (node.namespaceURI === HTML && node.localName === "img") {
          const parent = node.parentElement;
          entry.img = images.length;
          images.push({tail, beforeBase,
                       inert: node.ownerDocument !== document,
                       sourced: !!parent && parent.localName === "picture" &&
                                !!parent.querySelector(":scope > source"),
                       noscript: !!node.closest("noscript")});
          elements.push(node);
        }
        nodes.push(entry);
        if (node.shadowRoot) {
          nodes.push({k: "shadow", d: depth + 1});
          walk(node.shadowRoot, depth + 2);
        }
        if (node.namespaceURI === HTML && node.localName === "template") {
          nodes.push({k: "content", d: depth + 1});
          walk(node.content, depth + 2);
        }
        walk(node, depth + 1);
      } else if (node.nodeType === Node.TEXT_NODE || node.nodeType === Node.CDATA_SECTION_NODE) {
        if (node.data.includes("\x1a")) tail = true;
        nodes.push({k: "t", d: depth, v: node.data});
      } else if (node.nodeType === Node.COMMENT_NODE) {
        if (node.data.includes("\x1a")) tail = true;
        nodes.push({k: "c", d: depth, v: node.data});
      } else if (node.nodeType === Node.DOCUMENT_TYPE_NODE) {
        nodes.push({k: "doctype", d: depth, v: [node.name, node.publicId, node.systemId]});
      } else {
        nodes.push({k: "other" + node.nodeType, d: depth, v: node.nodeValue});
      }
    }
  };
  walk(document, 0);
  // An IMG outside the document (in a template) is copied into it, where it loads as it would
  // once the template is used.
  const shown = elements.map(img => img.ownerDocument === document ? img
                                                                   : document.importNode(img));
  // decode() settles with scripts off too, where no event listener or timer of ours runs.
  const settle = img => img.complete ? Promise.resolve() : img.decode().catch(() => null);
  await Promise.all(shown.map(settle));
  shown.forEach((img, i) => Object.assign(images[i], {
    loaded: img.complete && img.naturalWidth > 0,
    natural: [img.naturalWidth, img.naturalHeight],
    current: img.currentSrc}));
  return {compat: document.compatMode, base: document.baseURI, nodes, images};
})()
