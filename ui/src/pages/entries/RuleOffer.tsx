// After an entry moves to another category: offers a rule that sends what its description
// contains to that category in the next statements.
import { useEffect, useState } from 'preact/hooks';
import { ruleCommands } from '../../api/rules';
import { Button } from '../../components/Button';
import { ErrorLine } from '../../components/ErrorLine';
import { Input } from '../../components/Field';
import { useAction } from '../../lib/action';

interface RuleOfferProps {
  idPrefix: string;
  description: string;
  income: boolean;
  categoryId: string | null;
  categoryName: string;
  onClose: () => void;
}

export function RuleOffer({ idPrefix, description, income, categoryId, categoryName, onClose }: RuleOfferProps) {
  const [pattern, setPattern] = useState('');
  const [created, setCreated] = useState<string | null>(null);
  const action = useAction();
  useEffect(() => {
    let current = true;
    ruleCommands.suggestPattern(description).then(
      (text) => current && setPattern(text),
      () => current && setPattern(''),
    );
    return () => {
      current = false;
    };
  }, [description]);

  if (created !== null) {
    return (
      <p class="vm-rule-offer vm-income" role="status">
        Regra criada: "{created}" → {categoryName}. Vale para os próximos extratos.
      </p>
    );
  }
  const create = async () => {
    const text = pattern.trim();
    const ok = await action.run(() =>
      ruleCommands.create({ pattern: text, kind: income ? 'income' : 'expense', categoryId: categoryId ?? '' }),
    );
    if (ok) setCreated(text);
  };
  return (
    <div class="vm-rule-offer">
      <label class="vm-rule-offer-line" for={`${idPrefix}-pattern`}>
        Nos próximos extratos, mandar o que contém
      </label>
      <Input id={`${idPrefix}-pattern`} class="vm-rule-offer-box" value={pattern} onInput={(e) => setPattern((e.currentTarget as HTMLInputElement).value)} />
      <span>para {categoryName}?</span>
      <Button size="sm" disabled={action.busy || pattern.trim() === '' || !categoryId} onClick={create}>
        Criar regra
      </Button>
      <Button size="sm" variant="ghost" onClick={onClose}>
        Agora não
      </Button>
      <ErrorLine text={action.error} />
    </div>
  );
}
