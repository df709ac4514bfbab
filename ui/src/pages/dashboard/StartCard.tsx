// The four first steps, shown while the family has no account.
import { ChevronRight } from 'lucide-preact';
import { Card } from '../../components/Card';
import { href } from '../../lib/router';

const STEPS = [
  {
    title: 'Cadastre suas contas',
    text: 'Conta corrente, poupança, carteira — com o saldo de hoje.',
    to: '/contas',
  },
  {
    title: 'Confira as categorias',
    text: 'Há um conjunto sugerido; ajuste como quiser.',
    to: '/configuracoes/categorias',
  },
  {
    title: 'Cadastre os cartões',
    text: 'Com dia de fechamento e vencimento, para as faturas saírem certas.',
    to: '/cartoes',
  },
  {
    title: 'Importe um extrato',
    optional: true,
    text: 'CSV ou OFX baixado do banco, para não digitar tudo.',
    to: '/configuracoes/dados',
  },
];

export function StartCard({ familyUse }: { familyUse: boolean }) {
  return (
    <Card class="vm-dash-start">
      <h2 class="vm-dash-start-title">Comece por aqui</h2>
      <p class="vm-muted">
        Quatro passos e o painel começa a mostrar {familyUse ? 'a vida financeira da família' : 'a sua vida financeira'}.
      </p>
      <ol class="vm-dash-steps">
        {STEPS.map((step, i) => (
          <li key={step.to}>
            <a class="vm-dash-step" href={href(step.to)}>
              <span class="vm-dash-step-number">{i + 1}</span>
              <span class="vm-dash-step-text">
                <span class="vm-dash-step-title">
                  {step.title}
                  {step.optional && <span class="vm-muted vm-dash-step-optional"> (opcional)</span>}
                </span>
                <span class="vm-muted">{step.text}</span>
              </span>
              <ChevronRight size={16} class="vm-muted" aria-hidden="true" />
            </a>
          </li>
        ))}
      </ol>
    </Card>
  );
}
