// Where the keyboard's focus goes when a form or a question opens in a page and when it closes:
// into its first field as it opens, and back to the control that opened it as it closes, so that
// Tab goes on from where the user was and not from the top of the page. The opening control is
// often drawn again while the form is open (a row turns into its form, a button hides), so it is
// found again by its name near the place where it was.
import { type RefObject } from 'preact';
import { useLayoutEffect, useRef } from 'preact/hooks';

/** The controls a pointer or a key may activate. */
const CONTROL = 'button, a[href], input, select, textarea, summary, [role="button"], [tabindex]';
/** The fields a form opens on, in the order they stand. */
const FIELD = 'input:not([type="hidden"]), select, textarea';
/** An activation older than this did not open what is being drawn now. */
const RECENT_MS = 1500;

interface Opener {
  element: Element;
  tag: string;
  name: string;
  /** From the nearest up; searched for the control drawn again. */
  ancestors: Element[];
  at: number;
}

let last: Opener | null = null;

function nameOf(el: Element): string {
  return (el.getAttribute('aria-label') ?? el.getAttribute('title') ?? el.textContent ?? '').trim();
}

function describe(el: Element): Opener {
  const ancestors: Element[] = [];
  for (let at = el.parentElement; at && at !== document.body; at = at.parentElement) ancestors.push(at);
  return { element: el, tag: el.tagName.toLowerCase(), name: nameOf(el), ancestors, at: performance.now() };
}

function usable(el: Element): el is HTMLElement {
  if (!(el instanceof HTMLElement) || !el.isConnected) return false;
  if ((el as HTMLButtonElement).disabled || el.closest('[inert], [hidden], [aria-hidden="true"]')) return false;
  return el.getClientRects().length > 0;
}

/**
 * Remembers each control that a pointer press or a key press reaches, as the opener of whatever
 * it opens. Runs while the frame is shown; answers the stop.
 */
export function trackOpeners(): () => void {
  const note = (event: Event) => {
    const control = event.target instanceof Element ? event.target.closest(CONTROL) : null;
    if (control) last = describe(control);
  };
  document.addEventListener('pointerdown', note, true);
  document.addEventListener('keydown', note, true);
  return () => {
    document.removeEventListener('pointerdown', note, true);
    document.removeEventListener('keydown', note, true);
  };
}

function focusLost(): boolean {
  const active = document.activeElement;
  return !active || active === document.body || !active.isConnected;
}

/**
 * Focuses the opener, or the control of the same kind and name drawn in its place: searched in
 * the nearest ancestors that are still shown, but not past the row (list item or table row) that
 * held it, so that another row's control of the same name is never taken for it.
 */
function giveBack(opener: Opener): void {
  if (usable(opener.element)) {
    opener.element.focus();
    return;
  }
  for (const ancestor of opener.ancestors) {
    if (ancestor.isConnected) {
      const same = [...ancestor.querySelectorAll(opener.tag)].find((el) => nameOf(el) === opener.name && usable(el));
      if (same) {
        (same as HTMLElement).focus();
        return;
      }
    }
    if (ancestor.matches('li, tr, [role="listitem"], [role="row"]')) return;
  }
}

/**
 * For a form or a question that appears on demand: put the returned ref on its outer element.
 * As it appears, the focus goes to its first field (or to the element that `first` selects inside
 * it) unless something inside already took it; as it goes away, a focus left on nothing returns
 * to the control that opened it.
 */
export function useOpenedFocus<T extends HTMLElement>(first?: string): RefObject<T> {
  const ref = useRef<T>(null);
  useLayoutEffect(() => {
    const box = ref.current;
    const recent = last && performance.now() - last.at < RECENT_MS ? last : null;
    // A press inside the form itself opened nothing.
    const opener = recent && box && !box.contains(recent.element) ? recent : null;
    if (box && !box.contains(document.activeElement)) {
      const target = [...box.querySelectorAll(first ?? FIELD)].find(usable);
      target?.focus();
    }
    return () => {
      if (!opener) return;
      // After the whole drawing that removed the form, so that the opener drawn again is there.
      queueMicrotask(() => {
        if (focusLost()) giveBack(opener);
      });
    };
  }, []);
  return ref;
}
