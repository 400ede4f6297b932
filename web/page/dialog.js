// A question in a modal dialog: a title, the caller's content, Cancel and a button that
// confirms. The confirming button stays disabled while check() finds a problem, which shows
// under the content once the user has changed something. Escape cancels.

// A new element with its class and text.
export function element(tag, className = '', text = '') {
  const made = document.createElement(tag);
  if (className) made.className = className;
  if (text) made.textContent = text;
  return made;
}

function button(text, value, className) {
  const element = document.createElement('button');
  element.type = 'submit';
  element.value = value;
  element.textContent = text;
  if (className) element.className = className;
  return element;
}

// Resolves true when the user confirmed. options: { title, content: [nodes], confirm: the
// button's words, check(): '' or the problem, danger: the button warns, onClose() }.
export function ask({ title, content = [], confirm, check = () => '', danger = false, onClose = () => {} }) {
  return new Promise((resolve) => {
    const dialog = element('dialog', 'ask');
    const form = element('form');
    form.method = 'dialog';
    const problem = element('p', 'problem');
    problem.setAttribute('aria-live', 'polite');
    // The confirming button comes first, so that Return in a field confirms; CSS shows it last.
    const ok = button(confirm, 'ok', danger ? 'danger' : 'primary');
    const buttons = element('div', 'dialog-buttons');
    buttons.append(ok, button('Cancel', 'cancel'));
    form.append(element('h2', '', title), ...content, problem, buttons);
    dialog.append(form);

    const update = (show) => {
      const text = check();
      ok.disabled = text !== '';
      if (show) problem.textContent = text;
    };
    form.addEventListener('input', () => update(true));
    form.addEventListener('click', () => update(false));
    dialog.addEventListener('close', () => {
      onClose();
      dialog.remove();
      resolve(dialog.returnValue === 'ok');
    });
    document.body.append(dialog);
    update(false);
    dialog.showModal();
  });
}

export function paragraph(text, className = '') {
  return element('p', className, text);
}

// The words of a control and the control, in one label.
export function field(labelText, control) {
  const label = element('label', 'field');
  label.append(element('span', '', labelText), control);
  return label;
}
