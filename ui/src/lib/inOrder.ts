// Answers kept in the order their requests were sent. A store that keeps the list each command
// answers must not let a slow answer to an earlier request (a page's opening load) overwrite the
// list a later change answered.

/**
 * A keeper for one piece of state: `keep(answer, apply)` awaits the answer and applies it unless an
 * answer to a request sent after it was applied already. The answer is returned either way.
 */
export function inOrder() {
  let sent = 0;
  let applied = 0;
  return async function keep<T>(answer: Promise<T>, apply: (value: T) => void): Promise<T> {
    const mine = ++sent;
    const value = await answer;
    if (mine > applied) {
      applied = mine;
      apply(value);
    }
    return value;
  };
}
